#pragma once

#include <memory>
#include <string>

#include "engine/AppOptions.h"
#include "engine/Platform.h"

namespace engine::internal {

// The platform for the options' kind; null, with `error` set, when it cannot start (no display).
std::unique_ptr<Platform> CreatePlatform(const AppOptions& options, std::string* error);
bool PlatformAvailable(PlatformKind kind);

}  // namespace engine::internal
