// Whatever covers the screen (an advert, the login dialog, a menu panel) takes every tap and key meant for
// the screen beneath it, as a player expects of something drawn on top.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/ui/RectTransform.h"
#include "menus/DeveloperKeys.h"
#include "quiz/MultiPlayerGameController.h"
#include "scenes/FilledLists.h"
#include "support/GameApp.h"
#include "support/QuizPlay.h"

namespace tallyra {
namespace {

struct OverlayCase {
    const char* name;
    // From the main menu (a name given) to the overlay.
    std::function<void(test::GameApp&)> open;
    // The overlay, and a button of the screen beneath that it covers.
    const char* overlay;
    const char* beneath;
    // A key the screen beneath answers.
    engine::Key key;
};

// What the screen beneath could have done: load a scene, quit, score, log an event, wipe the stored values.
struct Beneath {
    std::string scene;
    bool quit;
    float correct;
    int wrong;
    size_t events;
    bool stored;
    bool operator==(const Beneath&) const = default;
    friend void PrintTo(const Beneath& b, std::ostream* out) {
        *out << "{" << b.scene << (b.quit ? ", quit" : "") << ", C:" << b.correct << " W:" << b.wrong << ", "
             << b.events << " events" << (b.stored ? ", stored" : ", wiped") << "}";
    }
};

class OverlayScreen : public ::testing::Test {
protected:
    Beneath Read() {
        const auto& results = game.app.Statics<MultiPlayerGameController::Shared>();
        return {game.CurrentScene(),
                game.app.QuitRequested(),
                results.CorrectAnswersCounter,
                results.WrongAnswersCounter,
                game.Analytics().Events().size(),
                game.app.GetPrefs().HasKey("playerHighScore")};
    }

    void TapAt(const std::string& name) {
        const engine::Vec2 centre = engine::RectTransform::Place(player.Element(name)).rect.Center();
        game.app.GetInput().Click(centre);
        game.app.Frame();
    }

    test::GameApp game;
    engine::ScriptedPlayer& player = game.player;
};

class OverlayTest : public OverlayScreen, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(OverlayTest, TakesEveryTapAndKeyMeantForTheScreenBeneath) {
    const OverlayCase& c = GetParam();
    // Even a developer's keys stay with the overlay.
    game.app.Statics<DeveloperKeys>().enabled = true;
    game.app.GetPrefs().SetInt("playerHighScore", 40);
    player.Load("MainMenu");
    player.Type("nameField", "Ada");
    player.Click("ContinueAsGuestButton");
    c.open(game);
    ASSERT_TRUE(player.Shown(c.overlay));
    player.Frames(1);
    const Beneath before = Read();

    EXPECT_THROW(player.Click(c.beneath), engine::PlayerError);
    TapAt(c.beneath);
    player.Key(c.key);
    player.Frames(2);
    EXPECT_EQ(Read(), before);
    EXPECT_TRUE(player.Shown(c.overlay));
}

std::function<void(test::GameApp&)> Click(const char* button) {
    return [button](test::GameApp& game) { game.player.Click(button); };
}

INSTANTIATE_TEST_SUITE_P(Overlays, OverlayTest,
                         ::testing::Values(OverlayCase{"AdvertOverTheQuiz", test::PlayVs4ToTheHalfwayAdvert,
                                                       "AdvertPanel", "ButtonD", engine::Key::Num4},
                                           OverlayCase{"LoginDialogOverTheMenu", Click("LogInButton"),
                                                       "SocialLoginDialog", "quickStartButton",
                                                       engine::Key::D},
                                           OverlayCase{"SettingsOverTheMenu", Click("settings"),
                                                       "settingsPanel", "quickStartButton", engine::Key::D},
                                           OverlayCase{"AboutOverTheMenu", Click("aboutUs"), "aboutUsPanel",
                                                       "quickStartButton", engine::Key::D}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EscapeCase {
    const char* name;
    std::function<void(test::GameApp&)> open;
    const char* overlay;
    // The scene beneath; a second Escape, on the bare screen, does what that screen does with it: the menu
    // quits, the quiz goes back to the menu.
    const char* scene;
    // The overlay needs the real services (a logged-in player).
    bool services = false;
};

void OpenTheLeaderboard(test::GameApp& game) {
    ASSERT_NO_FATAL_FAILURE(test::Board::LogIn(game));
    game.player.Click("leaderBoard");
}

class EscapeOnAnOverlay : public ::testing::TestWithParam<EscapeCase> {};

// Escape, the phone's back key, closes the topmost overlay and nothing else; only the bare screen beneath
// acts on the next one.
TEST_P(EscapeOnAnOverlay, ClosesItAndLeavesTheScreenBeneath) {
    const EscapeCase& c = GetParam();
    if (c.services) {
        test::Board::MakeOnce(test::SharedServer());
    }
    test::GameApp game(540, 960, c.services ? test::OnServer(test::SharedServer()) : GameSettings{});
    engine::ScriptedPlayer& player = game.player;
    // Shown, and not gone (a closed dialog is destroyed).
    auto shown = [&](const char* name) {
        return game.app.GetSceneManager().FindAny(name) != nullptr && player.Shown(name);
    };
    player.Load("MainMenu");
    player.Type("nameField", "Ada");
    player.Click("ContinueAsGuestButton");
    c.open(game);
    ASSERT_TRUE(shown(c.overlay));
    ASSERT_EQ(game.CurrentScene(), c.scene);

    player.Key(engine::Key::Escape);
    player.Frames(1);
    EXPECT_FALSE(shown(c.overlay));
    EXPECT_EQ(game.CurrentScene(), c.scene);
    EXPECT_FALSE(game.app.QuitRequested());
    EXPECT_FALSE(game.app.Paused());

    player.Key(engine::Key::Escape);
    if (std::string(c.scene) == "MainMenu") {
        EXPECT_TRUE(game.app.QuitRequested());
    } else {
        player.UntilScene("MainMenu", 5);
        EXPECT_FALSE(game.app.QuitRequested());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, EscapeOnAnOverlay,
    ::testing::Values(
        EscapeCase{"AdvertOverTheQuiz", test::PlayVs4ToTheHalfwayAdvert, "AdvertPanel", "Level1"},
        EscapeCase{"AdvertAfterQuickStart", Click("quickStartButton"), "AdvertPanel", "Level1"},
        EscapeCase{"AdvertBeforeTheLobby", Click("multiPlayerButton"), "AdvertPanel", "Lobby2Scene"},
        EscapeCase{"Settings", Click("settings"), "settingsPanel", "MainMenu"},
        EscapeCase{"About", Click("aboutUs"), "aboutUsPanel", "MainMenu"},
        EscapeCase{"LoginDialog", Click("LogInButton"), "SocialLoginDialog", "MainMenu"},
        EscapeCase{"Leaderboard", OpenTheLeaderboard, "Canvas_Leaderboard", "MainMenu", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallyra
