/*
 * Checks when Awake runs for a component that is created first and filled in afterwards: at once
 * outside a BuildScope, at the end of the scope inside one. A registered scene builder gets the
 * same delay, so fields it sets after AddComponent are there when Awake reads them.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/BuildScope.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace {

// seenInAwake tells the cases apart: -1 is not woken yet, 0 woken with no field, 7 woken after the
// builder set it.
struct Wired : engine::Component {
    int* field = nullptr;
    int seenInAwake = -1;
    void Awake() override { seenInAwake = field != nullptr ? *field : 0; }
};

TEST(BuildScope, ComponentsWakeAfterTheBuilderHasWiredThem) {
    engine::App app;
    int value = 7;
    Wired* built = nullptr;
    app.GetSceneManager().Register("Wiring", 0, [&](engine::Scene& scene) {
        auto& wired = scene.CreateObject("Wired").AddComponent<Wired>();
        wired.field = &value;
        built = &wired;
    });
    app.GetSceneManager().LoadScene("Wiring");
    app.Frame();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->seenInAwake, 7);
}

TEST(BuildScope, OutsideAScopeAwakeRunsAtOnceAndInsideItWaitsForTheScopeToClose) {
    engine::App app;
    engine::Scene& scene = app.GetSceneManager().CurrentScene();
    auto& immediate = scene.CreateObject("Now").AddComponent<Wired>();
    EXPECT_EQ(immediate.seenInAwake, 0);

    Wired* later = nullptr;
    {
        engine::BuildScope scope(app);
        later = &scene.CreateObject("Later").AddComponent<Wired>();
        EXPECT_EQ(later->seenInAwake, -1);
    }
    EXPECT_EQ(later->seenInAwake, 0);
}

}  // namespace
