#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "engine/Sequence.h"

namespace engine {

// Waits for work done on a thread of its own, so that a slow step (a database load) spans frames instead of
// stretching one:
//
//     QueryResult table;
//     co_await engine::WaitForWork{[&] { table = store.Load(); }};
//     Show(table);
//
// When the frames follow the wall clock (Time::FollowsWallClock) the work starts on its thread at the
// await, the frames go on meanwhile, and the sequence resumes on the main thread in the first frame, after
// Update, that finds the work ended: never in the frame of the await. On the virtual clock a frame lasts its
// step whatever it costs, so there the work runs inside the await, on the main thread, and the sequence
// goes on at once: game time stays a count of frames.
//
// Until the sequence resumes, the work must touch nothing the main thread uses (it hands its results over
// through the sequence's locals). An error it throws is the sequence's, thrown where it resumes. A sequence
// ended while its work runs (its component destroyed, its scene unloaded) waits there for the work to end:
// the work never outlives what it was given.
class WaitForWork {
public:
    explicit WaitForWork(std::function<void()> work) : work_(std::move(work)) {}
    ~WaitForWork();
    WaitForWork(const WaitForWork&) = delete;
    WaitForWork& operator=(const WaitForWork&) = delete;

    bool await_ready() const { return false; }
    // False (go on at once) when the work was done in the call.
    bool await_suspend(Sequence::Handle handle);
    void await_resume();

private:
    void Run() noexcept;

    std::function<void()> work_;
    std::exception_ptr error_;
    std::shared_ptr<std::atomic<bool>> done_ = std::make_shared<std::atomic<bool>>(false);
    std::thread thread_;
};

}  // namespace engine
