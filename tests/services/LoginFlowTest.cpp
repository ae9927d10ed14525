// The main menu's login and profile corner against the real server, with the login dialog answered here.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/Audio.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "menus/GameControllerMainMenu.h"
#include "services/AccountsTest.h"
#include "services/MainMenu.h"
#include "support/QuizPlay.h"

namespace tallyra::test {
namespace {

using engine::LogLevel;
using LoginFlowTest = AccountsTest;

// The permission list each opening of the dialog is expected to carry. Tests compare it as a whole
// vector, so the order of the two entries counts as well as their presence.
const std::vector<std::string> kPermissions{"public_profile", "email"};

// The manager's lines of a step, in order: those it writes about the social login.
std::vector<std::string> LoginLines(const std::vector<std::string>& lines) {
    // Calling rfind with position 0 tests just the start of a line. "FB login Check" and
    // "FB.IsLoggedIn True" are kept, while "Tallyra.LogOnPlayFab => Success!" is dropped. Order
    // and repeats survive, so callers can compare the whole sequence.
    std::vector<std::string> found;
    for (const auto& line : lines) {
        if (line.rfind("Tallyra.LogOnFacebook", 0) == 0 || line.rfind("FB", 0) == 0 ||
            line == "Login with permissions") {
            found.push_back(line);
        }
    }
    return found;
}

TEST_F(LoginFlowTest, TheFirstCheckIsSilentAndTheLoginButtonOpensTheDialog) {
    phone->OpenMenu();
    phone->Settle();
    // The whole filtered sequence is compared, so an extra line such as "Login with permissions"
    // fails the test just as a missing one does. The starting line itself is filtered out because
    // it has neither prefix.
    EXPECT_EQ(LoginLines(LinesFrom("Start function login with facebook")),
              (std::vector<std::string>{"Tallyra.LogOnFacebook => FB.IsInitialized: True",
                                        "Tallyra.LogOnFacebook => FB.IsLoggedIn: False", "FB login Check"}));
    EXPECT_TRUE(phone->dialog->openings.empty());
    EXPECT_FALSE(phone->Manager().IsLoggedOnFacebook);
    EXPECT_TRUE(proxy.RequestsTo("/backend").empty());
    EXPECT_TRUE(proxy.RequestsTo("/social/graph").empty());
    EXPECT_TRUE(phone->player.Shown("LogInButton"));
    EXPECT_FALSE(phone->player.Shown("NameButton"));

    phone->player.Click("LogInButton");
    // The outer vector holds one entry per opening, so this demands exactly one opening and both
    // permissions in it.
    ASSERT_EQ(phone->dialog->openings, (std::vector<std::vector<std::string>>{kPermissions}));
    EXPECT_TRUE(phone->app.GetLog().Contains("Login with permissions"));

    // Closing the dialog changes nothing on screen; the next press opens it again.
    phone->dialog->Cancel();
    EXPECT_TRUE(Logged("LoginResult is invalid (Cancelled=True, Error=, JSON={})", LogLevel::Error));
    EXPECT_TRUE(phone->player.Shown("LogInButton"));
    EXPECT_EQ(phone->player.Text("NameText"), "My Facebook Name");
    phone->player.Click("LogInButton");
    // The list of openings accumulates over the test: this 2 is the first press plus the one just
    // made.
    EXPECT_EQ(phone->dialog->openings.size(), 2u);
    phone->dialog->Cancel();

    // Called by hand after the menu starts again, the silent check calls neither action.
    phone->Manager().fbLoginCheck = false;
    bool succeeded = false, failed = false;
    phone->Manager().LogOnFacebook([&](auto) { succeeded = true; }, [&](auto) { failed = true; });
    phone->Settle(0.2);
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(failed);
    EXPECT_EQ(phone->dialog->openings.size(), 2u);
}

TEST_F(LoginFlowTest, TheSilentCheckWaitsForAKeptLoginThatTheServerConfirmsLate) {
    phone->LogIn("ann@example.org");
    // The rule is added after the login, so that login is not slowed and just the restarted phone
    // meets it. It holds the answer back for one second and then still forwards the request, so
    // the confirmation is the server's own. The target must match exactly, because prefix matching
    // is off by default.
    proxy.Delay("/social/token", 1.0);
    RestartPhone();
    phone->OpenMenu();
    // The corner can change only after the delayed answer, so the test polls for it instead of
    // running a fixed number of frames.
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("NameButton"); }));
    EXPECT_TRUE(phone->dialog->openings.empty());
    EXPECT_TRUE(phone->app.GetLog().Contains("FB.IsLoggedIn True"));
}

// Runs in two halves around a restart: first a login through the dialog with its effects on
// screen, in the manager and in the requests, then a new start that must reach the same profile
// with no dialog opened.
TEST_F(LoginFlowTest, ALoginFillsTheProfileCornerAndTheNextStartLogsInSilently) {
    phone->LogIn("ann@example.org");
    FacebookAndPlayFabManager& manager = phone->Manager();
    EXPECT_EQ(phone->player.Text("NameText"), "Ann Lee");
    // This compares the sprite pointers, so the corner must show the manager's own sprite and not
    // an equal copy.
    EXPECT_EQ(phone->On<engine::Image>("ProfileImage").sprite, manager.FacebookUserPictureSprite);
    EXPECT_EQ(manager.FacebookUserPictureSprite->Rect().width, 140);
    EXPECT_EQ(manager.FacebookUserPictureSprite->Rect().height, 140);
    EXPECT_FALSE(phone->player.Shown("LogInButton"));
    EXPECT_TRUE(phone->player.Shown("PostLoginActions"));
    EXPECT_EQ(manager.FacebookUserId, annId);
    EXPECT_EQ(manager.FacebookUserEmailId, "ann@example.org");
    EXPECT_EQ(manager.PlayFabUserId.size(), 16u);
    EXPECT_TRUE(phone->app.GetLog().Contains("Tallyra.LogOnPlayFab => Success!"));
    EXPECT_TRUE(phone->app.GetLog().Contains(
        "FacebookAndPlayFabManager.GetFacebookUserName => Success! (name: Ann Lee)"));
    // The own picture is asked for at 140 x 140, and the backend display name is the social id.
    EXPECT_EQ(proxy.RequestsTo("/social/graph/me/picture").at(0).target,
              "/social/graph/me/picture?type=square&height=140&width=140");
    // The display name request may come after the profile is on screen. Waiting for it also guards
    // the [0] below, which would be undefined on an empty vector.
    ASSERT_TRUE(phone->Until([&] { return !proxy.RequestsTo("/backend/display-name").empty(); }));
    EXPECT_EQ(nlohmann::json::parse(proxy.RequestsTo("/backend/display-name")[0].body)["display_name"],
              annId);

    RestartPhone();
    proxy.Clear();
    phone->OpenMenu();
    ASSERT_TRUE(phone->Until([&] { return phone->player.Shown("NameButton"); }));
    EXPECT_TRUE(phone->dialog->openings.empty());
    EXPECT_TRUE(phone->app.GetLog().Contains("FB.IsLoggedIn True"));
    // The manager is looked up again because the reference taken above belongs to the phone before
    // the restart.
    EXPECT_EQ(phone->Manager().FacebookUserId, annId);
    // The name button can show before the name and the picture have arrived, so each of them gets
    // its own wait.
    ASSERT_TRUE(phone->Until([&] { return phone->player.Text("NameText") == "Ann Lee"; }));
    ASSERT_TRUE(phone->Until([&] {
        // Without the null check two null sprites would compare equal, and the wait would end
        // before any picture was loaded.
        return phone->On<engine::Image>("ProfileImage").sprite != nullptr &&
               phone->On<engine::Image>("ProfileImage").sprite == phone->Manager().FacebookUserPictureSprite;
    }));
}

TEST_F(LoginFlowTest, ReturningToTheMenuLoggedInShowsTheProfileAtOnceAndLogsInToTheBackendNoMore) {
    phone->LogIn("ann@example.org");
    phone->OpenMenu();
    // The new corner shows the name, picture and actions from its first frame.
    EXPECT_EQ(phone->player.Text("NameText"), "Ann Lee");
    EXPECT_EQ(phone->On<engine::Image>("ProfileImage").sprite, phone->Manager().FacebookUserPictureSprite);
    EXPECT_TRUE(phone->player.Shown("PostLoginActions"));

    // An already logged-in manager asked to log on again sends no backend login and no picture request,
    // so a pending leaderboard stays pending.
    proxy.Clear();
    phone->Manager().leaderboardflag = true;
    phone->Manager().LogOnFacebook();
    phone->Settle();
    EXPECT_TRUE(proxy.RequestsTo("/backend/login").empty());
    EXPECT_TRUE(proxy.RequestsTo("/social/graph/me/picture").empty());
    EXPECT_TRUE(phone->Manager().leaderboardflag);
}

TEST_F(LoginFlowTest, WithoutABackendLoginScoresBoardsAndSharesOnlyLog) {
    // One call to try while logged out: act makes it and sets called if its callback runs, and
    // line with level is what the log must then hold.
    struct Case {
        const char* what;
        std::function<void(AccountsDevice&, bool& called)> act;
        const char* line;
        LogLevel level;
    };
    // PostScoreOnPlayFab takes no callback, so its case leaves called untouched. It expects the
    // UpdateStat line because the text "25" is turned into a number and handed on to UpdateStat.
    const Case cases[] = {
        {"UpdateStat",
         [](AccountsDevice& d, bool& called) {
             d.Manager().UpdateStat("Default", 25, [&](auto&) { called = true; });
         },
         "Tallyra.UpdateStat => Not logged on PlayFab!", LogLevel::Error},
        {"PostScoreOnPlayFab",
         [](AccountsDevice& d, bool&) { d.On<MainMenu>("MenuSceneObject").PostScoreOnPlayFab("25"); },
         "Tallyra.UpdateStat => Not logged on PlayFab!", LogLevel::Error},
        {"GetLeaderboard",
         [](AccountsDevice& d, bool& called) {
             d.Manager().GetLeaderboard(
                 "Default", true, 10, [&](auto&) { called = true; }, 0);
         },
         "Tallyra.GetLeaderboard => Not logged on PlayFab!", LogLevel::Error},
        {"ShareOnFacebook",
         [](AccountsDevice& d, bool& called) { d.Manager().ShareOnFacebook([&](auto&) { called = true; }); },
         "Tallyra.ShareOnFacebook => Not logged on Facebook!", LogLevel::Info},
    };
    phone->OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for each case: the first two expect the same line, so without clearing the second
        // would pass on what the first had logged.
        phone->app.GetLog().Clear();
        proxy.Clear();
        bool called = false;
        c.act(*phone, called);
        // Gives a stray request or callback time to turn up before the checks that there was none.
        phone->Settle(0.2);
        EXPECT_TRUE(Logged(c.line, c.level));
        EXPECT_FALSE(called);
        // Targets are matched by prefix, so this covers every path under /backend, whichever call
        // was made.
        EXPECT_TRUE(proxy.RequestsTo("/backend").empty());
        EXPECT_TRUE(proxy.RequestsTo("/social/me/shares").empty());
    }
}

TEST_F(LoginFlowTest, PostScoreOnPlayFabPostsADecimalWholeNumberAndNothingElse) {
    phone->LogIn("ann@example.org");
    MainMenu& corner = phone->On<MainMenu>("MenuSceneObject");
    // The texts fail in different ways: no digits at all, trailing letters, a plus sign, a leading
    // space, one above the largest 32-bit value 2147483647, and a word.
    for (const char* refused : {"", "25x", "+25", " 25", "2147483648", "twenty"}) {
        proxy.Clear();
        corner.PostScoreOnPlayFab(refused);
        phone->Settle(0.1);
        EXPECT_TRUE(proxy.RequestsTo("/backend/statistics").empty()) << "'" << refused << "'";
    }
    // The log is not cleared in the loop, so the line for "25x" is still there after the later
    // texts.
    EXPECT_TRUE(Logged("MainMenu.PostScoreOnPlayFab => not a 32-bit whole number: '25x'", LogLevel::Error));

    corner.PostScoreOnPlayFab("25");
    ASSERT_TRUE(phone->Until([&] {
        return phone->app.GetLog().Contains("Tallyra.UpdateStat => Success! (Statistic 'Default', value 25)");
    }));
    // The loop's last Clear was followed by no statistics request, so index 0 is the post of "25".
    // Comparing the whole JSON also rules out extra fields.
    auto sent = nlohmann::json::parse(proxy.RequestsTo("/backend/statistics").at(0).body);
    EXPECT_EQ(sent, nlohmann::json::parse(R"({"statistics":[{"statistic_name":"Default","value":25}]})"));
    // Any 32-bit number is sent; the server refuses what no quiz can score.
    corner.PostScoreOnPlayFab("-2147483648");
    // Nothing was cleared since the post of 25, so the lowest 32-bit number arrives as the second
    // request, at index 1.
    ASSERT_TRUE(phone->Until([&] { return proxy.RequestsTo("/backend/statistics").size() == 2; }));
    EXPECT_EQ(
        nlohmann::json::parse(proxy.RequestsTo("/backend/statistics").at(1).body)["statistics"][0]["value"],
        -2147483648LL);
    // The proxy records a request before it passes it on, so the count reaches 2 before the server
    // has answered. The refusal needs this second wait.
    ASSERT_TRUE(phone->Until([&] {
        return phone->app.GetLog().Contains(
            "Tallyra.PlayFabErrorCallback => value must be between -1500 and 3750");
    }));
}

TEST_F(LoginFlowTest, LogoutClearsTheCornerButKeepsTheIdsAndTheEmail) {
    phone->LogIn("ann@example.org");
    // A copy, so the value from before the logout is still there to compare with afterwards.
    const std::string playerId = phone->Manager().PlayFabUserId;
    proxy.Clear();
    phone->player.Click("LogoutButton");
    FacebookAndPlayFabManager& manager = phone->Manager();
    EXPECT_EQ(phone->player.Text("NameText"), "My Facebook Name");
    EXPECT_EQ(phone->On<engine::Image>("ProfileImage").sprite,
              phone->On<MainMenu>("MenuSceneObject")._noProfileSprite);
    EXPECT_TRUE(phone->player.Shown("LogInButton"));
    EXPECT_FALSE(phone->player.Shown("NameButton"));
    EXPECT_FALSE(phone->player.Shown("PostLoginActions"));
    EXPECT_FALSE(manager.IsLoggedOnFacebook);
    EXPECT_FALSE(manager.IsLoggedOnPlayFab);
    EXPECT_EQ(manager.FacebookUserName, "");
    EXPECT_EQ(manager.FacebookUserPictureSprite, nullptr);
    // Both ids and the email outlive the logout, so a filled id does not mean that someone is
    // logged in; the two flags above and CheckLogIn tell that.
    EXPECT_EQ(manager.FacebookUserId, annId);
    EXPECT_EQ(manager.FacebookUserEmailId, "ann@example.org");
    EXPECT_EQ(manager.PlayFabUserId, playerId);
    EXPECT_FALSE(manager.CheckLogIn());
    // The checks above hold right after the click. This pause is for the requests: exactly one to
    // /social/logout and none to the backend.
    phone->Settle(0.2);
    EXPECT_TRUE(proxy.RequestsTo("/backend").empty());
    EXPECT_EQ(proxy.RequestsTo("/social/logout").size(), 1u);
}

TEST_F(LoginFlowTest, AnEmptyTitleIdStopsTheLoginAfterTheClick) {
    // Counts the plays of the "click" clip since the plays were last cleared; each comparison adds
    // 0 or 1.
    auto Clicks = [&] {
        int clicks = 0;
        for (const auto& play : phone->app.GetAudio().Plays()) {
            clicks += play.clip == "click";
        }
        return clicks;
    };
    // Emptied before the menu loads, so the automatic login in its first frame already meets the
    // empty id.
    phone->Manager()._playFabTitleId.clear();
    // The automatic login at the end of the menu's first frame clicks too, and stops the same way.
    phone->player.Load("MainMenu");
    phone->player.Frames(1);
    EXPECT_EQ(Clicks(), 1);
    EXPECT_TRUE(Logged("PlayFabTitleId is null.", LogLevel::Error));
    phone->player.Click("ContinueAsGuestButton");
    // Log and plays are cleared after the guest button, so the error line and the single click
    // below can come only from the login button.
    phone->app.GetLog().Clear();
    phone->app.GetAudio().ClearPlays();
    phone->player.Click("LogInButton");
    EXPECT_TRUE(Logged("PlayFabTitleId is null.", LogLevel::Error));
    EXPECT_EQ(Clicks(), 1);
    EXPECT_TRUE(phone->dialog->openings.empty());
}

TEST_F(LoginFlowTest, APlayerLogsInThroughTheGamesOwnDialog) {
    // A directory of its own keeps this device's stored data apart from the fixture's phone. It is
    // declared before the device and so is destroyed after it.
    TempDir another;
    AccountsDevice device(proxy, another.Path(), true, /*gameDialog=*/true);
    device.OpenMenu();
    device.player.Click("LogInButton");
    ASSERT_TRUE(device.player.Shown("SocialLoginDialog"));
    device.player.Type("SocialLoginEmailField", "ann@example.org");
    device.player.Type("SocialLoginPasswordField", "password1");
    device.player.Click("SocialLoginSubmitButton");
    ASSERT_TRUE(device.Until([&] { return device.player.Shown("NameButton"); }));
    ASSERT_TRUE(device.Until([&] { return device.player.Text("NameText") == "Ann Lee"; }));
    EXPECT_EQ(device.Manager().FacebookUserId, annId);
    EXPECT_EQ(device.app.GetSceneManager().FindAny("SocialLoginDialog"), nullptr) << "the dialog closes";
}

// After a whole quiz played logged in, the menu opens on the account: its name in the corner and in the
// welcome line, and of the two buttons only "Log out"; logging out brings "Log in" back alone.
TEST_F(LoginFlowTest, BackFromAQuizTheMenuShowsTheAccountAndOnlyTheLogoutButton) {
    phone->LogIn("ann@example.org");
    // Copied before the quiz, to check that the welcome line returns to this same guest name after
    // logging out.
    const std::string guest = phone->app.Statics<GameControllerMainMenu::Shared>().mainMenuPlayerName;
    engine::ScriptedPlayer& player = phone->player;
    player.Click("gameModesButton");
    player.Click("SoloButton");
    player.Frames(1);
    player.Click("GeologyButton");
    player.UntilScene("Level1");
    const auto answers = RightAnswers("Geeology");
    const auto scene = [&] { return phone->app.GetSceneManager().CurrentScene().Name(); };
    // The condition also plays the quiz: each poll closes an advert or answers a question, and it
    // returns true once the scene is no longer Level1. The limit given is 120.
    ASSERT_TRUE(phone->Until(
        [&] {
            if (scene() != "Level1") {
                return true;
            }
            try {
                // The advert is dealt with first, and a question is answered only in a poll
                // without one. Looking the question up in the answers skips moments when the text
                // is not one of the known questions.
                if (player.Shown("AdvertPanel")) {
                    player.Click("CloseAdButton");
                } else if (player.Interactable("ButtonA") && answers.count(player.Text("Question")) > 0) {
                    AnswerRight(player, answers);
                }
            } catch (const engine::PlayerError&) {
                // The quiz canvas comes a frame after the scene.
            }
            return false;
        },
        120));
    // The loop ends on leaving Level1 for any scene, so the destination is checked separately.
    ASSERT_EQ(scene(), "Result");
    player.Click("OfflineMainMenuButton");
    player.Frames(2);

    ASSERT_EQ(scene(), "MainMenu");
    EXPECT_TRUE(player.Shown("LogoutButton"));
    EXPECT_FALSE(player.Shown("LogInButton"));
    EXPECT_TRUE(player.Shown("NameButton"));
    EXPECT_EQ(player.Text("NameText"), "Ann Lee");
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome: Ann Lee");

    player.Click("LogoutButton");
    player.Frames(1);
    EXPECT_TRUE(player.Shown("LogInButton"));
    EXPECT_FALSE(player.Shown("LogoutButton"));
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome: " + guest);
}

}  // namespace
}  // namespace tallyra::test
