#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/App.h"

namespace tallyra::test {

// Runs `frame` until `done`, for at most that many seconds of wall time: a server answers in real time,
// however fast the virtual clock runs.
inline bool UntilAnswered(const std::function<void()>& frame, const std::function<bool()>& done,
                          double wallSeconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The same for one App's frames.
inline bool UntilAnswered(engine::App& app, const std::function<bool()>& done, double wallSeconds = 20) {
    return UntilAnswered([&app] { app.Frame(); }, done, wallSeconds);
}

}  // namespace tallyra::test
