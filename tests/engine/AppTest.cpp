/*
 * Drives engine::App, nearly always headless and as fast as it will go, and checks what game code
 * relies on: state and services looked up by type, the order of lifecycle calls in a frame, the
 * clocks, pausing and quitting. Small components note the calls they get, in a trace or in
 * counters, and the tests compare those after a known number of frames. A frame is a fixed 1/60 s,
 * so expected counts and times can be worked out.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/MainThreadQueue.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "support/TestApp.h"

namespace {

// Class-level fields of a game class, kept per App.
struct NetworkManagerStatics {
    bool MultiPlayerActivate = false;
    int playerCountAtLevelExecution = 0;
};

// The values written differ from the defaults, so a store shared between the apps would show up in
// the second one. The last check compares addresses: asking again for the same type gives the same
// object, not a fresh copy.
TEST(App, TwoAppsKeepSeparateClassLevelState) {
    tallyra::test::TestApp first;
    tallyra::test::TestApp second;
    first.app.Statics<NetworkManagerStatics>().MultiPlayerActivate = true;
    first.app.Statics<NetworkManagerStatics>().playerCountAtLevelExecution = 2;
    EXPECT_FALSE(second.app.Statics<NetworkManagerStatics>().MultiPlayerActivate);
    EXPECT_EQ(second.app.Statics<NetworkManagerStatics>().playerCountAtLevelExecution, 0);
    EXPECT_EQ(&first.app.Statics<NetworkManagerStatics>(), &first.app.Statics<NetworkManagerStatics>());
}

TEST(App, ClassLevelStateOutlivesSceneLoads) {
    tallyra::test::TestApp t;
    auto& scenes = t.app.GetSceneManager();
    scenes.Register("MainMenu", 0, [](engine::Scene& scene) {
        scene.GetApp().Statics<NetworkManagerStatics>().playerCountAtLevelExecution += 1;
    });
    scenes.LoadScene("MainMenu");
    t.app.Frame();
    scenes.LoadScene("MainMenu");
    t.app.Frame();
    EXPECT_EQ(t.app.Statics<NetworkManagerStatics>().playerCountAtLevelExecution, 2);
}

// Writes every lifecycle call into a trace.
struct Recorder : engine::Component {
    // A reference, so the vector has to outlive the App that owns the component; the tests declare
    // the trace before the TestApp, which is then destroyed first.
    std::vector<std::string>& trace;
    explicit Recorder(std::vector<std::string>& t) : trace(t) {}
    void Note(const std::string& what) { trace.push_back(GetObject().Name() + "." + what); }
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void OnGUI() override { Note("OnGUI"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

TEST(App, AFrameRunsItsStepsInOrder) {
    std::vector<std::string> trace;
    tallyra::test::TestApp t;
    engine::Object& object = t.app.GetSceneManager().CurrentScene().CreateObject("A");
    // Awake runs inside this call, before any frame, which is why it stands ahead of the queue
    // entries in the trace.
    object.AddComponent<Recorder>(trace);
    t.app.GetMainThreadQueue().Post([&] { trace.push_back("queue"); });
    t.app.GetInput().PressKey(engine::Key::Escape);
    t.app.GetMainThreadQueue().Post([&] {
        trace.push_back(t.app.GetInput().GetKeyDown(engine::Key::Escape) ? "escape seen" : "escape missed");
    });
    // The object is not gone yet: the coming frame still gives it Start, Update and OnGUI, and
    // OnDestroy comes last.
    object.Destroy();
    t.app.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"A.Awake", "queue", "escape seen", "A.Start", "A.Update",
                                               "A.OnGUI", "A.OnDestroy"}));
}

TEST(App, InactiveOrDisabledComponentsWaitForTheirStart) {
    std::vector<std::string> trace;
    tallyra::test::TestApp t;
    engine::Object& parent = t.app.GetSceneManager().CurrentScene().CreateObject("Panel");
    engine::Object& child = t.app.GetSceneManager().CurrentScene().CreateObject("B", &parent);
    auto& recorder = child.AddComponent<Recorder>(trace);
    // The child stays active itself; an inactive parent is enough to hold back its Start, Update
    // and OnGUI. Its Awake has already run, in AddComponent.
    parent.SetActive(false);
    t.app.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"B.Awake"}));
    parent.SetActive(true);
    recorder.enabled = false;
    t.app.Frame();
    EXPECT_EQ(trace.size(), 1u);
    recorder.enabled = true;
    t.app.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"B.Awake", "B.Start", "B.Update", "B.OnGUI"}));
}

TEST(App, HeadlessClockMovesOneFixedStepAFrame) {
    tallyra::test::TestApp t;
    t.app.Frame();
    // The first frame is at time 0, so the time is (frames - 1) / 60: 2 seconds more are 120
    // frames, giving frame 121 at 120 / 60 = 2.
    EXPECT_EQ(t.app.GetTime().Now(), 0);
    EXPECT_EQ(t.app.GetTime().FrameCount(), 1);
    t.app.RunSeconds(2);
    EXPECT_DOUBLE_EQ(t.app.GetTime().Now(), 2);
    EXPECT_EQ(t.app.GetTime().FrameCount(), 121);
    EXPECT_DOUBLE_EQ(t.app.GetTime().DeltaTime(), 1.0 / 60);
}

TEST(App, RealtimeHeadlessClockWaitsForTheWallClock) {
    tallyra::test::TempDir dir;
    engine::AppOptions options = tallyra::test::TestApp::Options(dir);
    options.realtime = true;
    engine::App app(options);
    auto start = std::chrono::steady_clock::now();
    app.RunFrames(13);  // Frame 13 is due 12 steps (0.2 s) after the first.
    // Just a lower bound, so a slow machine cannot fail it; 195 instead of 200 leaves 5 ms of
    // slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(195));
    EXPECT_DOUBLE_EQ(app.GetTime().Now(), 0.2);
}

TEST(App, RunUntilStopsAtTheConditionOrTheLimit) {
    tallyra::test::TestApp t;
    EXPECT_TRUE(t.app.RunUntil([&] { return t.app.GetTime().FrameCount() == 10; }, 5));
    EXPECT_EQ(t.app.GetTime().FrameCount(), 10);
    EXPECT_FALSE(t.app.RunUntil([] { return false; }, 1));
    // Frame 10 stood at 9/60 s, and the limit counts from there, not from the start of the app: 60
    // further frames give 9/60 + 1.
    EXPECT_NEAR(t.app.GetTime().Now(), 9.0 / 60 + 1, 1e-9);
}

// Counts its updates and runs a sequence that ticks once a second of game time.
struct Ticker : engine::Component {
    int updates = 0;
    int ticks = 0;
    void Start() override { StartSequence(Tick()); }
    void Update() override { ++updates; }
    engine::Sequence Tick() {
        for (;;) {
            co_await engine::WaitSeconds{1};
            ++ticks;
        }
    }
};

// Paused, the current scene stands still on a held game clock while the kept objects run on; resumed, it
// goes on from where it stood. The real clock, and the waits of tests, count the pause.
TEST(App, APausedSceneStandsStillAndResumesWhereItStood) {
    std::vector<std::string> trace;
    tallyra::test::TestApp t;
    auto& scenes = t.app.GetSceneManager();
    auto& beneath = scenes.CurrentScene().CreateObject("Beneath").AddComponent<Ticker>();
    engine::Object& kept = scenes.CurrentScene().CreateObject("Advert");
    scenes.DontDestroyOnLoad(kept);
    auto& above = kept.AddComponent<Ticker>();
    // Half a second past the second tick, so the count of 2 does not hang on which side of a tick
    // a frame falls.
    t.app.RunSeconds(2.5);
    EXPECT_EQ(beneath.ticks, 2);

    t.app.SetPaused(true);
    const int updates = beneath.updates;
    const double held = t.app.GetTime().Now();
    t.app.RunSeconds(10);
    EXPECT_EQ(beneath.updates, updates);
    EXPECT_EQ(beneath.ticks, 2);
    EXPECT_DOUBLE_EQ(t.app.GetTime().Now(), held);
    EXPECT_EQ(t.app.GetTime().DeltaTime(), 0);
    EXPECT_NEAR(t.app.GetTime().RealNow(), held + 10, 1e-9);
    // 10 s are 600 frames, so 500 leaves room. Both tickers were added before the first frame, so
    // the count of one can serve as the base for the other.
    EXPECT_GT(above.updates, updates + 500) << "kept objects run on";

    // A scene loaded while paused waits with its start.
    scenes.Register("Next", 1,
                    [&](engine::Scene& scene) { scene.CreateObject("N").AddComponent<Recorder>(trace); });
    scenes.LoadScene("Next");
    t.app.RunFrames(3);
    EXPECT_EQ(trace, (std::vector<std::string>{"N.Awake"}));

    t.app.SetPaused(false);
    t.app.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"N.Awake", "N.Start", "N.Update", "N.OnGUI"}));
    // One step past the held time: the 10 paused seconds are not made up for.
    EXPECT_NEAR(t.app.GetTime().Now(), held + 1.0 / 60, 1e-9);
}

TEST(App, ServicesAreFoundByTypeAndRunQuitEndsTheLoop) {
    struct Analytics {
        std::vector<std::string> events;
    };
    tallyra::test::TestApp t;
    EXPECT_EQ(t.app.FindService<Analytics>(), nullptr);
    t.app.SetService(std::make_unique<Analytics>());
    t.app.Service<Analytics>().events.push_back("Quit");
    EXPECT_EQ(t.app.FindService<Analytics>()->events.size(), 1u);

    struct Quitter : engine::Component {
        void Update() override {
            if (GetApp().GetTime().FrameCount() == 3)
                GetApp().Quit();
        }
    };
    t.app.GetSceneManager().CurrentScene().CreateObject("Quitter").AddComponent<Quitter>();
    // No frame has run before this, so the Quit falls in the third frame of Run; a loop that went
    // on after it would end with a higher count.
    EXPECT_EQ(t.app.Run(), 0);
    EXPECT_EQ(t.app.GetTime().FrameCount(), 3);
}

}  // namespace
