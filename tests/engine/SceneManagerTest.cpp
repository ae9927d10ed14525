/*
 * Drives scene loading frame by frame and checks when scenes swap, what survives and what can be
 * found. The fixture registers three scenes whose builders each create one object carrying a
 * Probe, and the probes append their lifecycle calls to a shared trace. A test requests a load,
 * advances the App with Frame or RunFrames, and then looks at the current scene, the trace or the
 * log. Requests take effect only as frames run, so the number of frames between a request and its
 * check matters.
 */
#include <gtest/gtest.h>

#include "engine/SceneManager.h"
#include "support/TestApp.h"

namespace {

using engine::Object;
using engine::Scene;

// Records its lifecycle calls.
struct Probe : engine::Component {
    // With no trace given, the probe records nothing and merely serves as a component type to
    // search for.
    explicit Probe(std::vector<std::string>* t = nullptr) : trace(t) {}
    std::vector<std::string>* trace;
    void Awake() override { Note("awake"); }
    void Start() override { Note("start"); }
    void OnDestroy() override { Note("destroy"); }
    // Entries read like "MainMenuObject awake". The name is taken from the object at the time of
    // the call, so it must still be readable during OnDestroy.
    void Note(const std::string& what) {
        if (trace != nullptr)
            trace->push_back(GetObject().Name() + " " + what);
    }
};

struct Scenes : ::testing::Test {
    std::vector<std::string> trace;  // Outlives the App, whose unload still writes to it.
    tallyra::test::TestApp t;
    // Has to follow t, because members are initialised in declaration order and this one reads
    // t.app.
    engine::SceneManager& scenes = t.app.GetSceneManager();

    void SetUp() override {
        for (auto [name, index] : {std::pair{"MainMenu", 0}, {"Categories", 1}, {"Level1", 2}}) {
            // The builder runs later, when the scene loads, so it keeps its own copy of the name
            // instead of referring to the loop variable.
            scenes.Register(name, index, [this, name = std::string(name)](Scene& scene) {
                Object& object = scene.CreateObject(name + "Object");
                object.AddComponent<Probe>(&trace);
            });
        }
    }
};

TEST_F(Scenes, PlainLoadReplacesTheSceneAtTheEndOfTheFrame) {
    scenes.LoadScene("MainMenu");
    t.app.Frame();
    ASSERT_EQ(scenes.CurrentSceneName(), "MainMenu");
    scenes.LoadScene("Categories");
    EXPECT_EQ(scenes.CurrentSceneName(), "MainMenu");
    t.app.Frame();
    EXPECT_EQ(scenes.CurrentSceneName(), "Categories");
    EXPECT_EQ(scenes.Find("MainMenuObject"), nullptr);
    ASSERT_NE(scenes.Find("CategoriesObject"), nullptr);
    // The swap came at the end of the previous frame; this one lets the new scene's object get its
    // Start before the trace is compared. The expected order also has the old object destroyed
    // before the new one awakes.
    t.app.Frame();
    EXPECT_EQ(trace, (std::vector<std::string>{"MainMenuObject awake", "MainMenuObject start",
                                               "MainMenuObject destroy", "CategoriesObject awake",
                                               "CategoriesObject start"}));
}

TEST_F(Scenes, LoadByBuildPosition) {
    EXPECT_TRUE(scenes.LoadScene(2));
    t.app.Frame();
    EXPECT_EQ(scenes.CurrentSceneName(), "Level1");
    EXPECT_EQ(scenes.CurrentScene().BuildIndex(), 2);
    // No scene is registered at 7, so the request is refused at once with a log line, and no frame
    // is needed to see it.
    EXPECT_FALSE(scenes.LoadScene(7));
    EXPECT_TRUE(t.app.GetLog().Contains("build position 7"));
}

TEST_F(Scenes, RegisteredNamesComeInBuildOrder) {
    scenes.Register("Result", 3, [](Scene&) {});
    // Registered last but listed first: the order follows the signed index (-2, 0, 1, 2, 3), and
    // gaps are allowed.
    scenes.Register("Early", -2, [](Scene&) {});
    EXPECT_EQ(scenes.RegisteredNames(),
              (std::vector<std::string>{"Early", "MainMenu", "Categories", "Level1", "Result"}));
}

TEST_F(Scenes, UnknownSceneIsLoggedAndNothingHappens) {
    EXPECT_FALSE(scenes.LoadScene("Lobby2Scene"));
    EXPECT_EQ(scenes.LoadSceneAsync("Lobby2Scene"), nullptr);
    t.app.Frame();
    EXPECT_EQ(scenes.CurrentSceneName(), "");
    // The plain and the background request log once each, which makes two.
    EXPECT_EQ(t.app.GetLog().Count("Scene 'Lobby2Scene' couldn't be loaded"), 2);
}

TEST_F(Scenes, BackgroundLoadRisesOverFramesWhileTheSceneRunsThenReplacesIt) {
    scenes.LoadScene("MainMenu");
    t.app.Frame();
    auto load = scenes.LoadSceneAsync("Level1");
    ASSERT_NE(load, nullptr);
    std::vector<float> progress;
    while (!load->isDone) {
        ASSERT_EQ(scenes.CurrentSceneName(), "MainMenu");
        t.app.Frame();
        progress.push_back(load->progress);
        // Bounds the loop, so a load that never finishes fails the test instead of hanging it.
        ASSERT_LT(progress.size(), 10u);
    }
    EXPECT_GE(progress.size(), 3u);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // Together with the sorted check, this means 1.0 is reported only in the frame that completes
    // the load.
    EXPECT_LT(progress[progress.size() - 2], 1.0f);
    EXPECT_EQ(progress.back(), 1.0f);
    EXPECT_EQ(scenes.CurrentSceneName(), "Level1");
}

TEST_F(Scenes, LaterRequestReplacesARunningBackgroundLoad) {
    auto first = scenes.LoadSceneAsync("Level1");
    t.app.Frame();
    scenes.LoadScene("Categories");
    t.app.Frame();
    EXPECT_EQ(scenes.CurrentSceneName(), "Categories");
    // Gives the replaced load several more frames, in which it would take over the scene if it
    // were still advancing.
    t.app.RunFrames(5);
    EXPECT_EQ(scenes.CurrentSceneName(), "Categories");
    EXPECT_TRUE(first->superseded);
    // A replaced load never reports isDone, so code waiting on one has to look at superseded as
    // well.
    EXPECT_FALSE(first->isDone);
}

TEST_F(Scenes, KeptObjectsSurviveLoadsAndAreFound) {
    // No scene has been loaded yet, but there is already a current scene that can hold objects.
    Object& manager = scenes.CurrentScene().CreateObject("TallyraManager");
    Object& child = scenes.CurrentScene().CreateObject("Settings", &manager);
    manager.AddComponent<Probe>(&trace);
    manager.SetTag("Manager");
    scenes.DontDestroyOnLoad(child);  // Keeps the whole hierarchy, from its root.
    engine::ObjectRef kept(manager);
    scenes.LoadScene("MainMenu");
    t.app.Frame();
    scenes.LoadScene("Categories");
    t.app.Frame();
    // Stops the test if the object died, because the plain references used below would then
    // dangle.
    ASSERT_TRUE(kept);
    EXPECT_EQ(scenes.Find("TallyraManager"), &manager);
    EXPECT_EQ(manager.FindChild("Settings"), &child);
    EXPECT_EQ(scenes.FindWithTag("Manager"), &manager);
    EXPECT_EQ(scenes.FindObjectsOfType<Probe>().size(), 2u);  // The manager's and the current scene's.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "TallyraManager destroy"), 0);
}

TEST_F(Scenes, FindsSkipInactiveAndDoomedObjects) {
    Scene& scene = scenes.CurrentScene();
    Object& hidden = scene.CreateObject("Panel");
    hidden.AddComponent<Probe>();
    hidden.SetActive(false);
    Object& doomed = scene.CreateObject("Row");
    doomed.AddComponent<Probe>();
    doomed.Destroy();
    EXPECT_EQ(scenes.Find("Panel"), nullptr);
    EXPECT_EQ(scenes.FindAny("Panel"), &hidden);
    EXPECT_EQ(scenes.Find("Row"), nullptr);
    EXPECT_EQ(scenes.FindObjectOfType<Probe>(), nullptr);
    engine::ObjectRef row(doomed);
    // Destroy only marks the object: finds skip it straight away, yet it exists until the frame
    // has run, when the reference turns false.
    EXPECT_TRUE(row);
    t.app.Frame();
    EXPECT_FALSE(row);
}

TEST_F(Scenes, LoadedHookRunsAfterEachLoadWithTheNewScene) {
    std::vector<std::string> loaded;
    int id = scenes.AddLoadedHook([&](Scene& scene) { loaded.push_back(scene.Name()); });
    scenes.LoadScene("MainMenu");
    t.app.Frame();
    scenes.LoadSceneAsync("Level1");
    t.app.RunFrames(5);
    // Removed before the third load, so "Categories" must be missing from the list.
    scenes.RemoveLoadedHook(id);
    scenes.LoadScene("Categories");
    t.app.Frame();
    EXPECT_EQ(loaded, (std::vector<std::string>{"MainMenu", "Level1"}));
}

}  // namespace

namespace {

// Leaves a marker behind when it goes, under its own (dying) object.
struct LeavesMarker : engine::Component {
    void OnDestroy() override { GetObject().GetScene().CreateObject("Marker", &GetObject()); }
};

TEST_F(Scenes, AnObjectMadeDuringOnDestroyUnderTheDyingOneLivesOnAsARoot) {
    Object& dying = scenes.CurrentScene().CreateObject("Dying");
    dying.AddComponent<LeavesMarker>();
    dying.Destroy();
    t.app.Frame();
    Object* marker = scenes.Find("Marker");
    ASSERT_NE(marker, nullptr);
    // The parent link must be cleared, or it would point at an object that no longer exists. The
    // root list then shows that "Dying" itself is gone.
    EXPECT_EQ(marker->Parent(), nullptr);
    EXPECT_EQ(scenes.CurrentScene().RootObjects(), (std::vector<Object*>{marker}));
}

}  // namespace
