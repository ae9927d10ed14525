/*
 * Turns the backend kind in the options into a concrete backend; the window kind can fail and is
 * handed the error text to fill.
 */
#include "engine/internal/BackendFactory.h"

#include "engine/internal/HeadlessBackend.h"
#include "engine/internal/WindowBackend.h"

namespace engine::internal {

std::unique_ptr<Backend> CreateBackend(const AppOptions& options, std::string* error) {
    switch (options.backend) {
        case BackendKind::Headless:
            return std::make_unique<HeadlessBackend>(options.width, options.height);
        case BackendKind::Window:
            return WindowBackend::Create(options, error);
    }
    // Reached for a value outside the two enumerators; error stays untouched then.
    return nullptr;
}

bool BackendAvailable(BackendKind kind) {
    return true;
}

}  // namespace engine::internal
