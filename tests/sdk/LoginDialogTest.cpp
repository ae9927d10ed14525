/*
 * Plays the in-game login dialog through a scripted player that clicks, types and presses keys,
 * while a real server process answers. The fixture runs an app with a menu scene under the dialog.
 * A test opens the dialog by asking the social client to log in, then runs frames until the
 * login's callback fills result or the dialog is ready for another try. An empty result therefore
 * means that the login is still open. One test points a second client at a port that refuses
 * connections.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "sdk/social/InGameLoginDialog.h"
#include "sdk/social/Social.h"
#include "support/ServerProcess.h"
#include "support/TestApp.h"
#include "support/UiBuilder.h"

namespace tallyra::test {
namespace {

using sdk::social::LoginResult;

class LoginDialogTest : public ::testing::Test {
protected:
    LoginDialogTest() {
        app.app.GetLog().SetEcho(false);
        social.SetLoginDialog(std::make_unique<sdk::social::InGameLoginDialog>(app.app));
        // A screen with a button of its own under the dialog.
        app.app.GetSceneManager().Register("Menu", 0, [this](engine::Scene& scene) {
            engine::Object& canvas = MakeCanvas(scene);
            // The counter shows whether a click got through to the scene, which must not happen
            // while the dialog is open.
            MakeButton(canvas, "MenuButton", {540, 960}, "Menu", {1000, 1800}).onClick = [this] {
                ++menuClicks;
            };
        });
        // The scene is registered first, because Load finds it by name.
        player.Load("Menu");
    }

    // Ann's account on the server, with the password "password1".
    bool SignUpAnn() {
        // The account is made by a plain HTTP call and not through social, so the client under
        // test starts with no login and no dialog opened.
        httplib::Client client(server.Host(), server.HttpPort());
        auto answer = client.Post("/social/accounts",
                                  R"({"name":"Ann","email":"ann@example.org","password":"password1"})",
                                  "application/json");
        // The answer is empty when the call itself failed, so it is tested before its status is
        // read. 201 is HTTP's status for something created.
        return answer && answer->status == 201;
    }

    // Frames in real time until `done`, since the server answers in real time.
    bool FramesUntil(const std::function<bool()>& done) {
        // A steady clock keeps the 20 second limit right even if the system time is changed during
        // the test.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            app.app.Frame();
            // Checked right after the frame, so an answer delivered in that frame ends the wait at
            // once.
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Reads the text the field draws, from its child object, and not the field's value. The two
    // differ for the password: player.Text gives what was typed, this gives the asterisks.
    std::string Shown(const std::string& field) {
        return player.Element(field).FindChild("Text")->GetComponent<engine::Text>()->text;
    }

    // Members are built in this order and destroyed in reverse. The player needs the app, and
    // social needs the server's address and the app's queue, log and data folder, so server and
    // app must come before them.
    ServerProcess server;
    TestApp app;
    engine::ScriptedPlayer player{app.app};
    sdk::social::Social social{app.app.GetMainThreadQueue(),
                               app.app.GetLog(),
                               {server.Host(), server.HttpPort()},
                               app.app.DataDir()};
    // Stays empty until the login's callback runs, which tells an open dialog from a finished one.
    std::optional<LoginResult> result;
    int menuClicks = 0;
};

TEST_F(LoginDialogTest, CreatingAnAccountLogsInWithTheAskedPermissionsAndClosesTheDialog) {
    social.LogInWithReadPermissions({"public_profile", "email"}, [&](const LoginResult& r) { result = r; });
    // The dialog is up as soon as the login call returns, with no frame in between.
    ASSERT_TRUE(player.Shown("SocialLoginDialog"));
    EXPECT_EQ(player.Text("SocialLoginTitle"), "Log in");
    EXPECT_FALSE(player.Shown("SocialLoginNameField"));
    // The player refuses to click what the dialog covers and throws, so the counter must still be
    // 0 afterwards.
    EXPECT_THROW(player.Click("MenuButton"), engine::PlayerError) << "the dialog is modal";
    EXPECT_EQ(menuClicks, 0);

    player.Click("SocialLoginSwitchButton");
    EXPECT_EQ(player.Text("SocialLoginTitle"), "Create account");
    ASSERT_TRUE(player.Shown("SocialLoginNameField"));
    player.Type("SocialLoginNameField", "Ann Lee");
    player.Type("SocialLoginEmailField", "ann@example.org");
    player.Type("SocialLoginPasswordField", "password1");
    // One asterisk for each of the nine characters of password1, while the e-mail is shown as
    // typed.
    EXPECT_EQ(Shown("SocialLoginPasswordField"), "*********");
    EXPECT_EQ(Shown("SocialLoginEmailField"), "ann@example.org");
    player.Click("SocialLoginSubmitButton");
    // No frame has run since the click, so the button must be switched off by the click itself and
    // not when the answer comes.
    EXPECT_FALSE(player.Interactable("SocialLoginSubmitButton")) << "one request at a time";

    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error, "");
    EXPECT_FALSE(result->cancelled);
    ASSERT_TRUE(result->accessToken);
    EXPECT_EQ(result->accessToken->permissions, (std::vector<std::string>{"public_profile", "email"}));
    EXPECT_TRUE(social.IsLoggedIn());
    // The wait ends in the same frame that brought the result. One more frame lets the dialog's
    // removal take effect before it is looked for.
    player.Frames(1);
    EXPECT_EQ(app.app.GetSceneManager().FindAny("SocialLoginDialog"), nullptr);
    player.Click("MenuButton");
    EXPECT_EQ(menuClicks, 1);
}

TEST_F(LoginDialogTest, AWrongPasswordShowsTheRefusalAndCancelAnswersCancelled) {
    ASSERT_TRUE(SignUpAnn());
    social.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult& r) { result = r; });
    player.Type("SocialLoginEmailField", "ann@example.org");
    player.Type("SocialLoginPasswordField", "password2");
    player.Click("SocialLoginSubmitButton");
    // A refusal does not run the login's callback, so the test waits for the button to be usable
    // again as the sign that the answer has come.
    ASSERT_TRUE(FramesUntil([&] { return player.Interactable("SocialLoginSubmitButton"); }));
    EXPECT_EQ(player.Text("SocialLoginStatus"), "Wrong e-mail or password");
    EXPECT_FALSE(result) << "the player may try again";

    player.Click("SocialLoginCancelButton");
    // Cancelling needs no server, so the result is there straight after the click and no frames
    // are run for it.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->cancelled);
    EXPECT_FALSE(social.IsLoggedIn());
    player.Frames(1);
    EXPECT_EQ(app.app.GetSceneManager().FindAny("SocialLoginDialog"), nullptr);
}

// The form as a desktop's: the keyboard starts in the first field, Tab and Shift+Tab move between the
// fields, Ctrl+A takes the whole text, and Return logs in.
TEST_F(LoginDialogTest, TheKeyboardAloneFillsTheFormAndReturnLogsIn) {
    ASSERT_TRUE(SignUpAnn());
    social.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult& r) { result = r; });
    auto& input = app.app.GetInput();
    // Nothing was clicked before this, so the text can only land in the field that has the
    // keyboard from the start. The frame that follows delivers it.
    input.TypeText("bob@example.org");
    player.Frames(1);
    EXPECT_EQ(player.Text("SocialLoginEmailField"), "bob@example.org") << "the e-mail field has the keyboard";
    player.Key(engine::Key::Tab);
    input.TypeText("password1");
    player.Frames(1);
    EXPECT_EQ(player.Text("SocialLoginPasswordField"), "password1");
    player.Key(engine::Key::Tab, {engine::Key::Shift});  // Back to the e-mail.
    player.Key(engine::Key::End);
    // Selecting everything makes the next typed text replace bob's address. Without the selection
    // the two addresses would stand in the field together and the login would fail.
    player.Key(engine::Key::A, {engine::Key::Control});
    input.TypeText("ann@example.org");
    player.Frames(1);
    EXPECT_EQ(player.Text("SocialLoginEmailField"), "ann@example.org");
    player.Key(engine::Key::Return);
    EXPECT_FALSE(player.Interactable("SocialLoginSubmitButton")) << "Return submitted the form";
    ASSERT_TRUE(FramesUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result->error, "");
    EXPECT_TRUE(social.IsLoggedIn());
}

// A port of 127.0.0.1 held by this test but not listening: a connection there is refused, and no other
// test's server can take the port meanwhile.
class RefusingPort {
public:
    // The port in the zeroed address is 0, which asks the system to pick a free one, and
    // getsockname reads back which it was. listen is not called, so the port is taken but refuses
    // connections.
    RefusingPort() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        // If either call fails, port_ stays 0, which the test checks for before it uses the port.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    // Closing the socket gives the port back, so this object has to live as long as a test counts
    // on the refusal.
    ~RefusingPort() { close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Without the game server the dialog says so in a player's words; what failed, and where, goes to the log.
TEST_F(LoginDialogTest, WithoutTheServerItSaysSoInAPlayersWords) {
    RefusingPort nobody;
    ASSERT_NE(nobody.Port(), 0);
    // A second client beside the fixture's, with the dead address. It shares the app's queue, log
    // and data folder, so frames still deliver its answers, and it needs a dialog of its own.
    sdk::social::Social offline{
        app.app.GetMainThreadQueue(), app.app.GetLog(), {"127.0.0.1", nobody.Port()}, app.app.DataDir()};
    offline.SetLoginDialog(std::make_unique<sdk::social::InGameLoginDialog>(app.app));
    offline.LogInWithReadPermissions({"public_profile"}, [&](const LoginResult& r) { result = r; });
    player.Type("SocialLoginEmailField", "ann@example.org");
    player.Type("SocialLoginPasswordField", "password1");
    player.Click("SocialLoginSubmitButton");
    // As with a wrong password, an unreachable server leaves the login open. The button coming
    // back marks the end of the attempt.
    ASSERT_TRUE(FramesUntil([&] { return player.Interactable("SocialLoginSubmitButton"); }));
    EXPECT_EQ(player.Text("SocialLoginStatus"),
              "Can't reach the game server. Check your connection and try again.");
    EXPECT_TRUE(app.app.GetLog().Contains("cannot reach http://127.0.0.1:" + std::to_string(nobody.Port())))
        << "the detail is kept in the log";
    EXPECT_FALSE(result) << "the player may try again";
    player.Click("SocialLoginCancelButton");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->cancelled);
}

}  // namespace
}  // namespace tallyra::test
