/*
 * Picks the concrete Platform for the options' kind: the headless one is built straight from the
 * width and height, while the window one may fail and report through `error`.
 */
#include "engine/internal/PlatformFactory.h"

#include "engine/internal/HeadlessPlatform.h"
#include "engine/internal/WindowPlatform.h"

namespace engine::internal {

std::unique_ptr<Platform> CreatePlatform(const AppOptions& options, std::string* error) {
    switch (options.platform) {
        case PlatformKind::Headless:
            return std::make_unique<HeadlessPlatform>(options.width, options.height);
        case PlatformKind::Window:
            return WindowPlatform::Create(options, error);
    }
    return nullptr;
}

bool PlatformAvailable(PlatformKind kind) {
    return true;
}

}  // namespace engine::internal
