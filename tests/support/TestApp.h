#pragma once

#include "engine/App.h"
#include "engine/Log.h"
#include "support/MathPrinters.h"
#include "support/TempDir.h"

namespace tallyra::test {

// A headless App on its own temporary data folder.
struct TestApp {
    TempDir dir;
    engine::App app{Options(dir)};

    static engine::AppOptions Options(const TempDir& dir) {
        engine::AppOptions options;
        options.dataDir = dir.Path();
        return options;
    }
};

}  // namespace tallyra::test
