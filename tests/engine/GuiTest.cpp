/*
 * Checks the immediate-mode GUI in a headless App. A RoomList component redraws its whole screen
 * in each OnGUI pass, and the tests read the drawn texts back from the Gui, inject clicks by label
 * or take a screenshot. A click takes effect in a later pass, when the Button call it is meant for
 * returns true, so a frame has to run between a click and its result.
 */
#include <gtest/gtest.h>

#include "engine/Gui.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "engine/Texture.h"
#include "support/TestApp.h"

namespace {

using engine::Rect;

// A room list drawn in the OnGUI pass, the way a browser screen draws one.
struct RoomList : engine::Component {
    std::vector<std::string> rooms{"Room1", "Room2"};
    std::vector<std::string> entered;
    int created = 0;
    // Kept in the component, since OnGUI draws everything anew in each pass and its locals do not
    // last.
    engine::Vec2 scroll;

    void OnGUI() override {
        engine::Gui& gui = GetApp().GetGui();
        gui.Label("ConnectedToMasterServer");
        const Rect box{95, 330, 350, 300};
        gui.Box(box, "ROOM LIST");
        gui.BeginArea(box);
        gui.Space(25);
        if (gui.Button("Create Room")) {
            ++created;
        }
        gui.BeginScrollView(scroll);
        for (const std::string& room : rooms) {
            gui.BeginHorizontal();
            gui.Label(room);
            gui.Label("1/2");
            if (gui.Button("ENTER")) {
                entered.push_back(room);
            }
            gui.EndHorizontal();
        }
        gui.EndScrollView();
        gui.EndArea();
        // Drawn after EndArea, so its rectangle is in screen coordinates: x 95 to 395 and y 700 to
        // 750, which holds the pixel (200, 725) that the screenshot test reads.
        gui.FillRect({95, 700, 300, 50}, engine::Color::Green());
    }
};

struct GuiTest : ::testing::Test {
    tallyra::test::TestApp t;
    RoomList* list = nullptr;

    void SetUp() override {
        t.app.GetSceneManager().Register("Browser", 0, [this](engine::Scene& scene) {
            list = &scene.CreateObject("LobbyScript").AddComponent<RoomList>();
        });
        t.app.GetSceneManager().LoadScene("Browser");
        t.app.RunFrames(2);
    }
};

TEST_F(GuiTest, OnGuiRunsHeadlessAndRecordsWhatItDrew) {
    EXPECT_EQ(t.app.GetGui().DrawnTexts(),
              (std::vector<std::string>{"ConnectedToMasterServer", "ROOM LIST", "Create Room", "Room1", "1/2",
                                        "ENTER", "Room2", "1/2", "ENTER"}));
    EXPECT_TRUE(t.app.GetGui().Drew("ROOM LIST"));
    EXPECT_EQ(t.app.GetGui().ButtonCount("ENTER"), 2);
    EXPECT_EQ(t.app.GetGui().ButtonCount("Connect"), 0);
}

TEST_F(GuiTest, AnInjectedClickPressesThatButtonOnceInTheNextPass) {
    // Index 1 counts from 0 among the buttons with this label, in drawing order, so it means the
    // one in the row of Room2.
    t.app.GetGui().Click("ENTER", 1);
    EXPECT_TRUE(list->entered.empty());
    t.app.Frame();
    EXPECT_EQ(list->entered, std::vector<std::string>{"Room2"});
    t.app.RunFrames(2);
    EXPECT_EQ(list->entered, std::vector<std::string>{"Room2"});
    EXPECT_EQ(list->created, 0);
}

TEST_F(GuiTest, PlayerClicksAGuiButtonByItsLabel) {
    engine::ScriptedPlayer player(t.app);
    player.Click("Create Room");
    // No Frame call is needed here: the player has run the frames its click needs by the time it
    // returns.
    EXPECT_EQ(list->created, 1);
    EXPECT_THROW(player.Click("No Such Button"), engine::PlayerError);
}

TEST_F(GuiTest, TwoAppsHaveTheirOwnGui) {
    tallyra::test::TestApp other;
    RoomList* otherList = nullptr;
    other.app.GetSceneManager().Register("Browser", 0, [&](engine::Scene& scene) {
        otherList = &scene.CreateObject("LobbyScript").AddComponent<RoomList>();
    });
    other.app.GetSceneManager().LoadScene("Browser");
    other.app.RunFrames(2);
    other.app.GetGui().Click("Create Room");
    // Both apps draw after the click, this one first, so a click shared between them would land in
    // the wrong list.
    t.app.Frame();
    other.app.Frame();
    EXPECT_EQ(list->created, 0);
    EXPECT_EQ(otherList->created, 1);
}

TEST_F(GuiTest, ScreenshotIncludesTheGuiPass) {
    const auto path = t.dir.Path() / "gui.png";
    std::string error;
    ASSERT_TRUE(t.app.Screenshot(path, &error)) << error;
    const auto shot = engine::Texture::LoadFromFile(path, &error);
    ASSERT_NE(shot, nullptr) << error;
    if (const char* keep = std::getenv("TALLYRA_KEEP_SHOT")) {
        shot->SavePng(keep);
    }
    // Red is in the highest byte and alpha in the lowest, so this is opaque green.
    EXPECT_EQ(shot->PixelRgba(200, 725), 0x00FF00FFu) << "the filled bar";
    EXPECT_NE(shot->PixelRgba(100, 600), 0x000000FFu) << "inside the box";
    EXPECT_EQ(shot->PixelRgba(20, 600), 0x000000FFu) << "outside: the empty screen";
}

}  // namespace
