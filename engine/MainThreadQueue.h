#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work handed to the main thread from any thread (service answers, network messages). The App runs it
// between frames, so game code never sees a second thread.
class MainThreadQueue {
public:
    void Post(std::function<void()> work);

    // Runs everything posted before the call, in posting order. Work posted while it runs waits for the
    // next call, so one busy producer cannot stall a frame.
    void RunPending();

    bool Empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
