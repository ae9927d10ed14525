#include "engine/internal/BackendFactory.h"

#include "engine/internal/HeadlessBackend.h"

namespace engine::internal {

// The window backend plugs in here.
std::unique_ptr<Backend> CreateBackend(const AppOptions& options) {
    switch (options.backend) {
        case BackendKind::Headless: return std::make_unique<HeadlessBackend>(options.width, options.height);
        case BackendKind::Window: return nullptr;
    }
    return nullptr;
}

bool BackendAvailable(BackendKind kind) { return kind == BackendKind::Headless; }

}  // namespace engine::internal
