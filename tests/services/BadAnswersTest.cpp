// Broken, failing, slow and missing servers: the menu stays usable, the failure is logged, nothing on
// screen changes that should not.

#include <gtest/gtest.h>

#include <chrono>

#include "engine/ui/Image.h"
#include "services/AccountsTest.h"
#include "services/MainMenu.h"

namespace tallyra::test {
namespace {

using engine::LogLevel;
using BadAnswersTest = AccountsTest;

// Each case spoils one graph answer and lets the rest of the login run against the real server.
// The login ends with an error line in the log, and the check then looks at the part of the corner
// that the spoiled answer would have filled: the name label for the first two cases, the picture
// for the third.
TEST_F(BadAnswersTest, ABrokenGraphAnswerGoesToTheErrorActionAndTheCornerKeepsWhatItHad) {
    struct Case {
        const char* what;
        const char* target;
        const char* body;
        const char* type;
        const char* line;
    };
    const Case cases[] = {
        {"not JSON", "/social/graph/me", "<html>busy</html>", "text/html",
         R"(GraphResult is invalid (Cancelled=False, Error=the answer has no text member "name", JSON={}))"},
        {"no name member", "/social/graph/me", R"({"id":"7"})", "application/json",
         R"(GraphResult is invalid (Cancelled=False, Error=the answer has no text member "name", JSON={"id":"7"}))"},
        {"a picture that does not decode", "/social/graph/me/picture?type=square&height=140&width=140",
         "not a png", "image/png",
         "GraphResult is invalid (Cancelled=False, Error=the picture could not be decoded, JSON={})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        // A new folder for each case keeps a login stored by an earlier case from being found
        // here. The assignment also drops the fixture's own device on the first pass.
        phone = std::make_unique<AccountsDevice>(proxy, fresh.Path());
        proxy.Answer(c.target, 200, c.body, c.type);
        phone->LogInLeavingTheProfile("ann@example.org");
        ASSERT_TRUE(phone->Until([&] { return Logged(c.line, LogLevel::Error); })) << c.line;
        // The error line alone does not prove that nothing follows it, so the game runs on a
        // little before the unchanged state is checked.
        phone->Settle(0.3);
        // As a std::string the target is compared by its characters; comparing the two char
        // pointers would compare addresses.
        const std::string target = c.target;
        if (target == "/social/graph/me") {
            EXPECT_EQ(phone->Manager().FacebookUserName, "");
            EXPECT_EQ(phone->player.Text("NameText"), "My Facebook Name");
        } else {
            EXPECT_EQ(phone->Manager().FacebookUserPictureSprite, nullptr);
            EXPECT_EQ(phone->On<engine::Image>("ProfileImage").sprite,
                      phone->On<MainMenu>("MenuSceneObject")._noProfileSprite);
        }
        // Without this the broken name answer of the first two cases could still be in force while
        // the picture case runs.
        proxy.ClearRules();
        // The device belongs to the fixture and would outlive the loop's folder, so it is closed
        // here while the folder still exists.
        phone.reset();
    }
}

TEST_F(BadAnswersTest, ALoginAnswerWithoutItsUserIdIsRefusedAndItsTokenStaysOutOfTheLog) {
    proxy.Answer("/social/login", 200, R"({"access_token":"tok-secret-1","expires_at":4102444800})",
                 "application/json");
    phone->LogInLeavingTheProfile("ann@example.org");
    // The logged JSON is the answer with only the token's value replaced: "tok-secret-1" becomes
    // "[hidden]", while expires_at keeps its number.
    ASSERT_TRUE(phone->Until([&] {
        return Logged(
            R"(LoginResult is invalid (Cancelled=False, Error=the answer has no text member "user_id", )"
            R"(JSON={"access_token":"[hidden]","expires_at":4102444800}))",
            LogLevel::Error);
    }));
    // The whole log is searched, not just the error line, since an earlier or later line could
    // carry the token as well.
    for (const auto& line : phone->app.GetLog().Lines()) {
        EXPECT_EQ(line.text.find("tok-secret-1"), std::string::npos) << line.text;
    }
    EXPECT_FALSE(phone->Manager().IsLoggedOnFacebook);
    EXPECT_TRUE(phone->player.Shown("LogInButton"));
}

TEST_F(BadAnswersTest, BackendFailuresAreLoggedWithTheirDetailsAndChangeNothing) {
    struct Case {
        const char* body;
        const char* line;
    };
    // The expected text is the message and a line end, then one line per detail field with its
    // reasons joined by " | ": title_id with "too long" and "unknown" gives "title_id => too long
    // | unknown". An answer without a message gives a fixed text with no line end.
    const Case cases[] = {
        {R"({"error":"Internal","message":"the store failed"})",
         "Tallyra.PlayFabErrorCallback => the store failed\r\n"},
        {R"({"error":"BadRequest","message":"bad fields","details":{"title_id":["too long","unknown"],"access_token":["missing"]}})",
         "Tallyra.PlayFabErrorCallback => bad fields\r\ntitle_id => too long | unknown\r\naccess_token => "
         "missing\r\n"},
        {R"({"error":"Internal"})", "Tallyra.PlayFabErrorCallback => [No error message from PlayFab]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir fresh;
        phone = std::make_unique<AccountsDevice>(proxy, fresh.Path());
        // Only the backend login fails; the social login and the graph are left to answer
        // normally, which is what separates the two logins in the checks below.
        proxy.Answer("/backend/login", 500, c.body, "application/json");
        phone->LogInLeavingTheProfile("ann@example.org");
        ASSERT_TRUE(phone->Until([&] { return Logged(c.line, LogLevel::Error); }));
        // The name still comes; the backend login does not, so the login button stays.
        ASSERT_TRUE(phone->Until([&] { return phone->player.Text("NameText") == "Ann Lee"; }));
        EXPECT_FALSE(phone->Manager().IsLoggedOnPlayFab);
        EXPECT_TRUE(phone->player.Shown("LogInButton"));
        EXPECT_FALSE(phone->player.Shown("NameButton"));
        proxy.ClearRules();
        phone.reset();
    }
}

TEST_F(BadAnswersTest, ASlowServerNeverHoldsAFrame) {
    // The answer is held for 3 seconds, long enough for the name to arrive and for the frames
    // below to run while the backend login is still open.
    proxy.Delay("/backend/login", 3);
    phone->OpenMenu();
    phone->dialog->answer = TestLoginDialog::Credentials{"ann@example.org", "password1"};
    phone->player.Click("LogInButton");
    ASSERT_TRUE(phone->Until([&] { return phone->player.Text("NameText") == "Ann Lee"; }));
    // While the backend keeps the answer, frames go on at their pace and the buttons answer.
    const auto start = std::chrono::steady_clock::now();
    phone->player.Frames(60);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // This also guards the measurement: had the login already finished, the 60 frames would have
    // proved nothing about waiting.
    EXPECT_FALSE(phone->Manager().IsLoggedOnPlayFab);
    phone->player.Click("leaderBoard");
    EXPECT_TRUE(phone->player.Shown("Canvas_Leaderboard"));
    // The late answer is still taken once it comes, even though the leaderboard was opened in the
    // meantime.
    ASSERT_TRUE(phone->Until([&] { return phone->Manager().IsLoggedOnPlayFab; }));
}

TEST_F(BadAnswersTest, AServerThatIsDownLeavesTheMenuUsable) {
    server.Stop();
    phone->OpenMenu();
    phone->dialog->answer = TestLoginDialog::Credentials{"ann@example.org", "password1"};
    phone->player.Click("LogInButton");
    // The reason after "Error=" is left open, so only the start of the line is compared: rfind
    // with position 0 can match nowhere but at the beginning.
    ASSERT_TRUE(phone->Until([&] {
        for (const auto& line : phone->app.GetLog().Lines()) {
            if (line.level == LogLevel::Error &&
                line.text.rfind("LoginResult is invalid (Cancelled=False, Error=", 0) == 0) {
                return true;
            }
        }
        return false;
    }));
    EXPECT_FALSE(phone->Manager().IsLoggedOnFacebook);
    EXPECT_TRUE(phone->player.Shown("LogInButton"));
    // A second opening of the dialog shows that the failed login has ended and the button takes a
    // new try.
    phone->player.Click("LogInButton");
    EXPECT_EQ(phone->dialog->openings.size(), 2u);
    phone->player.Click("leaderBoard");
    EXPECT_TRUE(phone->app.GetLog().Contains("else part of LeaderBoardButtonClicked"));
}

}  // namespace
}  // namespace tallyra::test
