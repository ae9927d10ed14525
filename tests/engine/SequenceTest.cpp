#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Sequence.h"
#include "engine/Time.h"
#include "support/TestApp.h"

namespace {

using engine::Sequence;

// Writes its steps into a shared trace.
class Stepper : public engine::Component {
public:
    explicit Stepper(std::vector<std::string>& trace) : trace_(trace) {}

    Sequence Seconds(std::string name, double seconds) {
        trace_.push_back(name + " begins");
        co_await engine::WaitSeconds{seconds};
        trace_.push_back(name + " after " + std::to_string(GetApp().GetTime().FrameCount()));
    }
    Sequence EndOfFrame() {
        co_await engine::WaitEndOfFrame{};
        trace_.push_back("end of frame " + std::to_string(GetApp().GetTime().FrameCount()));
    }
    Sequence Until(const bool& flag) {
        co_await engine::WaitUntil{[&flag] { return flag; }};
        trace_.push_back("until " + std::to_string(GetApp().GetTime().FrameCount()));
    }
    void Update() override { trace_.push_back("update " + std::to_string(GetApp().GetTime().FrameCount())); }

private:
    std::vector<std::string>& trace_;
};

struct Sequences : ::testing::Test {
    std::vector<std::string> trace;
    tallyra::test::TestApp t;
    engine::Object& object = t.app.GetSceneManager().CurrentScene().CreateObject("Stepper");
    Stepper& stepper = object.AddComponent<Stepper>(trace);
};

TEST_F(Sequences, FirstStepRunsInsideStartSequence) {
    stepper.StartSequence(stepper.Seconds("reveal", 1));
    EXPECT_EQ(trace, (std::vector<std::string>{"reveal begins"}));
}

TEST_F(Sequences, SecondsWaitEndsOnTheFrameThatReachesTheTime) {
    t.app.Frame();  // frame 1, at 0 s
    stepper.StartSequence(stepper.Seconds("a", 1));
    trace.clear();
    t.app.RunFrames(60);  // frame 61 is at exactly 1 s
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "a after 61");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a after 61"), 1);
}

TEST_F(Sequences, WaitsResumeInFrameOrder) {
    bool flag = false;
    t.app.Frame();
    stepper.StartSequence(stepper.Until(flag));
    stepper.StartSequence(stepper.EndOfFrame());
    stepper.StartSequence(stepper.Seconds("zero", 0));
    trace.clear();
    t.app.Frame();  // frame 2
    flag = true;
    t.app.Frame();  // frame 3
    // Update first, then seconds and condition waits, then end-of-frame waits.
    EXPECT_EQ(trace, (std::vector<std::string>{"update 2", "zero after 2", "end of frame 2", "update 3",
                                               "until 3"}));
}

TEST_F(Sequences, EndOfFrameWaitEndsAfterUpdateOfTheSameFrame) {
    struct Starter : engine::Component {
        Stepper* stepper = nullptr;
        void Update() override {
            stepper->StartSequence(stepper->EndOfFrame());
            enabled = false;
        }
    };
    object.AddComponent<Starter>().stepper = &stepper;
    t.app.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"update 1", "end of frame 1"}));
}

TEST_F(Sequences, ConditionThatAlreadyHoldsDoesNotWait) {
    bool flag = true;
    stepper.StartSequence(stepper.Until(flag));
    EXPECT_EQ(trace, (std::vector<std::string>{"until 0"}));
}

// Counts its live instances, to see a sequence's locals destroyed.
struct Guard {
    int& live;
    explicit Guard(int& l) : live(l) { ++live; }
    ~Guard() { --live; }
};

Sequence Guarded(int& live, bool& finished) {
    Guard guard(live);
    co_await engine::WaitSeconds{10};
    finished = true;
}

TEST_F(Sequences, EndsWithItsObjectAndFreesItsLocals) {
    int live = 0;
    bool finished = false;
    stepper.StartSequence(Guarded(live, finished));
    EXPECT_EQ(live, 1);
    object.Destroy();
    EXPECT_EQ(live, 1);  // Destroy takes effect at the end of the frame.
    t.app.Frame();
    EXPECT_EQ(live, 0);
    t.app.RunSeconds(11);
    EXPECT_FALSE(finished);
}

TEST_F(Sequences, EndWhenTheSceneUnloads) {
    int live = 0;
    bool finished = false;
    t.app.GetSceneManager().Register("Other", 1, [](engine::Scene&) {});
    stepper.StartSequence(Guarded(live, finished));
    t.app.GetSceneManager().LoadScene("Other");
    t.app.Frame();
    EXPECT_EQ(live, 0);
}

Sequence Inner(std::vector<std::string>& trace) {
    trace.push_back("inner begins");
    co_await engine::WaitSeconds{0.5};
    trace.push_back("inner ends");
}

Sequence Outer(std::vector<std::string>& trace) {
    trace.push_back("outer begins");
    co_await Inner(trace);
    trace.push_back("outer goes on");
    co_await engine::WaitEndOfFrame{};
    trace.push_back("outer ends");
}

TEST_F(Sequences, AwaitingAnotherSequenceRunsItToItsEnd) {
    stepper.enabled = false;
    t.app.Frame();
    stepper.StartSequence(Outer(trace));
    EXPECT_EQ(trace, (std::vector<std::string>{"outer begins", "inner begins"}));
    t.app.RunSeconds(0.5);
    EXPECT_EQ(trace, (std::vector<std::string>{"outer begins", "inner begins", "inner ends", "outer goes on",
                                               "outer ends"}));
}

Sequence Throws() {
    co_await engine::WaitSeconds{0};
    throw std::runtime_error("no such row");
}

TEST_F(Sequences, ThrowingSequenceIsEndedAndLogged) {
    stepper.enabled = false;
    stepper.StartSequence(Throws());
    t.app.RunFrames(2);
    EXPECT_TRUE(t.app.GetLog().Contains("A sequence of Stepper stopped: no such row"));
}

}  // namespace
