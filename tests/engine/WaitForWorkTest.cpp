#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/WaitForWork.h"
#include "support/TempDir.h"

namespace {

using engine::Sequence;

class Worker : public engine::Component {};

struct Step {
    std::atomic<bool> release{false};
    std::atomic<bool> workEnded{false};
    std::thread::id workThread;
    bool resumed = false;
    long long resumedInFrame = 0;
};

// Waits for `release` (with a bound, so a broken engine cannot hang the test), then ends.
Sequence LoadThenShow(engine::App& app, Step& step) {
    co_await engine::WaitForWork{[&step] {
        step.workThread = std::this_thread::get_id();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!step.release && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        step.workEnded = true;
    }};
    step.resumed = true;
    step.resumedInFrame = app.GetTime().FrameCount();
}

Sequence Fails() {
    co_await engine::WaitForWork{[] { throw std::runtime_error("the table is gone"); }};
}

// An App whose frames follow the wall clock (real-time headless), or one on the virtual clock.
struct WorkApp {
    explicit WorkApp(bool wallClock) : app(Options(dir, wallClock)) { app.GetLog().SetEcho(false); }
    static engine::AppOptions Options(const tallyra::test::TempDir& dir, bool wallClock) {
        engine::AppOptions options;
        options.dataDir = dir.Path();
        options.realtime = wallClock;
        return options;
    }
    tallyra::test::TempDir dir;
    engine::App app;
    engine::Object& object = app.GetSceneManager().CurrentScene().CreateObject("Worker");
    Worker& worker = object.AddComponent<Worker>();
};

TEST(WaitForWork, OnTheVirtualClockTheWorkRunsInsideTheAwait) {
    WorkApp t(false);
    t.app.Frame();
    Step step;
    step.release = true;
    t.worker.StartSequence(LoadThenShow(t.app, step));
    EXPECT_TRUE(step.resumed);
    EXPECT_EQ(step.resumedInFrame, 1);
    EXPECT_EQ(step.workThread, std::this_thread::get_id());
}

TEST(WaitForWork, OnTheWallClockFramesGoOnWhileTheWorkRunsOnAThreadOfItsOwn) {
    WorkApp t(true);
    t.app.Frame();
    Step step;
    t.worker.StartSequence(LoadThenShow(t.app, step));
    t.app.RunFrames(3);
    EXPECT_FALSE(step.resumed);
    EXPECT_EQ(t.app.GetTime().FrameCount(), 4);
    step.release = true;
    ASSERT_TRUE(t.app.RunUntil([&] { return step.resumed; }, 30));
    EXPECT_TRUE(step.workEnded);
    EXPECT_NE(step.workThread, std::this_thread::get_id());
    EXPECT_GT(step.resumedInFrame, 4);
}

TEST(WaitForWork, OnTheWallClockEvenAnInstantWorkResumesInALaterFrame) {
    WorkApp t(true);
    t.app.Frame();
    Step step;
    step.release = true;
    t.worker.StartSequence(LoadThenShow(t.app, step));
    // However soon the work ends, the frame that started it goes on without it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(step.resumed);
    ASSERT_TRUE(t.app.RunUntil([&] { return step.resumed; }, 30));
    EXPECT_GE(step.resumedInFrame, 2);
}

TEST(WaitForWork, AnErrorOfTheWorkEndsTheSequenceAndIsLogged) {
    for (bool wallClock : {false, true}) {
        WorkApp t(wallClock);
        t.worker.StartSequence(Fails());
        t.app.RunUntil([&] { return t.app.GetLog().Contains("the table is gone"); }, 30);
        EXPECT_TRUE(t.app.GetLog().Contains("A sequence of Worker stopped: the table is gone"))
            << (wallClock ? "on the wall clock" : "on the virtual clock");
    }
}

TEST(WaitForWork, ASequenceEndedWhileItsWorkRunsWaitsForTheWork) {
    WorkApp t(true);
    t.app.Frame();
    Step step;
    t.worker.StartSequence(LoadThenShow(t.app, step));
    t.app.Frame();
    ASSERT_FALSE(step.workEnded);
    std::thread releaser([&step] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        step.release = true;
    });
    t.object.Destroy();
    t.app.Frame();  // the destroy ends the sequence, which waits for the work there
    EXPECT_TRUE(step.workEnded);
    EXPECT_FALSE(step.resumed);
    releaser.join();
}

}  // namespace
