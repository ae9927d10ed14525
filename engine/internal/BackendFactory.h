#pragma once

#include <memory>

#include "engine/AppOptions.h"
#include "engine/Backend.h"

namespace engine::internal {

// The backend for the options' kind; null when this build has none of that kind.
std::unique_ptr<Backend> CreateBackend(const AppOptions& options);
bool BackendAvailable(BackendKind kind);

}  // namespace engine::internal
