#pragma once

#include <memory>
#include <string>

#include "engine/AppOptions.h"
#include "engine/Backend.h"

namespace engine::internal {

// The backend for the options' kind; null, with `error` set, when it cannot start (no display).
std::unique_ptr<Backend> CreateBackend(const AppOptions& options, std::string* error);
bool BackendAvailable(BackendKind kind);

}  // namespace engine::internal
