/*
 * Tests the social client against a real server process: accounts, logins, graph queries, shared
 * links and the session saved on the device, over http first and then over https. Callbacks run
 * when RunUntil works through the queue, so a test stores the answer in an optional or sets a flag
 * and waits for it. Several clients built on the same device folder stand for later starts of the
 * game: what a login saved there is what the next client's Init finds.
 */
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "engine/Web.h"
#include "sdk/SdkFixture.h"
#include "sdk/social/Social.h"
#include "support/TestCertificate.h"

namespace tallyra::test {
namespace {

using sdk::social::GraphResult;
using sdk::social::LoginResult;
using sdk::social::Social;

class SocialTest : public SdkFixture {
protected:
    // The arguments are passed on to the server, which lets the https tests below start it with a
    // certificate.
    explicit SocialTest(std::vector<std::string> serverArgs = {}) : SdkFixture(std::move(serverArgs)) {
        log.SetEcho(false);
    }

    // Creates the account and logs in through `social`.
    void SignUpAndLogIn(Social& social, std::vector<std::string> permissions = {"public_profile", "email"}) {
        // The helper returns void because gtest's ASSERT macros need that. A failed one marks the
        // test as failed and leaves only this helper, not the test that called it.
        bool created = false;
        social.CreateAccount("Ann Lee", "ann@example.org", "password1", [&](const auto& r) {
            EXPECT_EQ(r.error, "");
            created = true;
        });
        ASSERT_TRUE(RunUntil([&] { return created; }));
        std::optional<LoginResult> login;
        // Sent only after the account's answer has come, since there is nobody to log in before
        // that.
        social.LogInWithPassword("ann@example.org", "password1", permissions,
                                 [&](const auto& r) { login = r; });
        ASSERT_TRUE(RunUntil([&] { return login.has_value(); }));
        ASSERT_EQ(login->error, "");
        ASSERT_TRUE(login->accessToken);
    }

    GraphResult Graph(Social& social, const std::string& query) {
        std::optional<GraphResult> result;
        social.Api(query, [&](const GraphResult& r) { result = r; });
        // EXPECT and not ASSERT, as this function returns a value. After a timeout the caller gets
        // an empty GraphResult.
        EXPECT_TRUE(RunUntil([&] { return result.has_value(); }));
        return result.value_or(GraphResult{});
    }
};

TEST_F(SocialTest, LoginGivesTheTokenAndGraphAnswersArriveOnTheMainThread) {
    Social social(queue, log, Endpoint(), device.Path());
    bool initialised = false;
    social.Init([&] { initialised = true; });
    ASSERT_TRUE(RunUntil([&] { return initialised; }));
    EXPECT_FALSE(social.IsLoggedIn());
    SignUpAndLogIn(social);
    EXPECT_TRUE(social.IsLoggedIn());
    const auto& token = *social.CurrentAccessToken();
    EXPECT_FALSE(token.userId.empty());
    EXPECT_EQ(token.permissions, (std::vector<std::string>{"public_profile", "email"}));

    const auto mainThread = std::this_thread::get_id();
    std::thread::id answeredOn;
    std::optional<GraphResult> me;
    social.Api("/me", [&](const GraphResult& r) {
        answeredOn = std::this_thread::get_id();
        me = r;
    });
    // The queue has not been run since the call, so the callback cannot have run, even if the
    // server has already answered.
    EXPECT_FALSE(me) << "answers wait for the frame";
    ASSERT_TRUE(RunUntil([&] { return me.has_value(); }));
    EXPECT_EQ(answeredOn, mainThread);
    EXPECT_EQ(me->resultDictionary["name"], "Ann Lee");
    EXPECT_EQ(me->resultDictionary["id"], token.userId);

    EXPECT_EQ(Graph(social, "/me?fields=email").resultDictionary["email"], "ann@example.org");
    // This query answers with an image, which arrives decoded as a texture of the size that was
    // asked for.
    GraphResult picture = Graph(social, "/me/picture?type=square&height=140&width=140");
    EXPECT_EQ(picture.error, "");
    ASSERT_TRUE(picture.texture);
    EXPECT_EQ(picture.texture->Width(), 140);
    EXPECT_EQ(picture.texture->Height(), 140);
    // With redirect=false the answer is JSON that holds the picture's address, and not the
    // picture.
    GraphResult link = Graph(social, "/me/picture?type=square&height=100&width=100&redirect=false");
    EXPECT_NE(link.resultDictionary["data"]["url"].get<std::string>().find("/social/pictures/"),
              std::string::npos);
    // Put into the request line as it stands, the line break would end that line and make the rest
    // a header of its own. The query must give an error instead.
    EXPECT_NE(Graph(social, "/1 HTTP/1.1\r\nX: y").error, "") << "a query cannot split the request";
    GraphResult missing = Graph(social, "/424242");
    EXPECT_NE(missing.error, "");
    // A failed query still carries the server's JSON answer, so the caller can read the kind of
    // error from it.
    EXPECT_EQ(missing.resultDictionary["error"], "NotFound");
}

TEST_F(SocialTest, WithoutTheEmailPermissionTheEmailIsLeftOut) {
    Social social(queue, log, Endpoint(), device.Path());
    SignUpAndLogIn(social, {"public_profile"});
    // Asking for a field without its permission is no error: the answer succeeds and just lacks
    // the field.
    GraphResult answer = Graph(social, "/me?fields=email");
    EXPECT_EQ(answer.error, "");
    EXPECT_FALSE(answer.resultDictionary.contains("email"));
}

TEST_F(SocialTest, TheSessionIsKeptOwnerOnlyAndALaterStartLogsInSilently) {
    std::string userId;
    {
        // The block ends this client before the next one starts, so only the file on the device
        // can carry the login over.
        Social first(queue, log, Endpoint(), device.Path());
        SignUpAndLogIn(first);
        userId = first.CurrentAccessToken()->userId;
        struct stat info {};
        ASSERT_EQ(stat(first.SessionFile().c_str(), &info), 0);
        // The mask leaves out the bits for the file's type. 0600 lets the owner read and write and
        // gives nobody else access.
        EXPECT_EQ(info.st_mode & 0777, 0600);
        std::ifstream in(first.SessionFile());
        // The extra parentheses around the first argument keep this from being read as the
        // declaration of a function.
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(content, first.CurrentAccessToken()->tokenString) << "the token and nothing else";
    }
    Social later(queue, log, Endpoint(), device.Path());
    bool loggedInAtInit = false;
    bool initialised = false;
    later.Init([&] {
        // Read inside the callback, to show that the login is already restored when Init reports
        // that it is done.
        loggedInAtInit = later.IsLoggedIn();
        initialised = true;
    });
    ASSERT_TRUE(RunUntil([&] { return initialised; }));
    EXPECT_TRUE(loggedInAtInit);
    EXPECT_EQ(later.CurrentAccessToken()->userId, userId);
    EXPECT_EQ(Graph(later, "/me").resultDictionary["name"], "Ann Lee");

    // Logging out takes effect on the device at once: the state and the file are checked without
    // running the queue.
    later.LogOut();
    EXPECT_FALSE(later.IsLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(later.SessionFile()));
    // A third client shows that the logout lasts, since its Init finds no session to restore.
    Social afterLogout(queue, log, Endpoint(), device.Path());
    initialised = false;
    afterLogout.Init([&] { initialised = true; });
    ASSERT_TRUE(RunUntil([&] { return initialised; }));
    EXPECT_FALSE(afterLogout.IsLoggedIn());
}

TEST_F(SocialTest, ARevokedSavedSessionIsForgottenAtInit) {
    std::string token;
    {
        Social first(queue, log, Endpoint(), device.Path());
        SignUpAndLogIn(first);
        token = first.CurrentAccessToken()->tokenString;
    }
    httplib::Client client(server.Host(), server.HttpPort());
    // The session is ended on the server by a direct call with the saved token. The client's own
    // LogOut would have removed the file too, and Init would have had nothing to check.
    ASSERT_EQ(client.Post("/social/logout", {{"Authorization", "Bearer " + token}}, "{}", "application/json")
                  ->status,
              200);
    Social later(queue, log, Endpoint(), device.Path());
    bool initialised = false;
    later.Init([&] { initialised = true; });
    ASSERT_TRUE(RunUntil([&] { return initialised; }));
    EXPECT_FALSE(later.IsLoggedIn());
    // A refused token is of no more use, so its file goes. The next test shows the opposite for a
    // server that gives no answer.
    EXPECT_FALSE(std::filesystem::exists(later.SessionFile()));
    EXPECT_TRUE(log.Contains("the saved session has ended"));
}

TEST_F(SocialTest, ASavedSessionIsKeptWhenTheServerCannotBeReached) {
    {
        Social first(queue, log, Endpoint(), device.Path());
        SignUpAndLogIn(first);
    }
    // Stopped only after the login, so that a session file exists while nobody can confirm it.
    server.Stop();
    Social offline(queue, log, Endpoint(), device.Path());
    bool initialised = false;
    offline.Init([&] { initialised = true; });
    // Init reports that it is done even when the check could not be made, so a start without the
    // server does not hang.
    ASSERT_TRUE(RunUntil([&] { return initialised; }));
    // An unconfirmed session does not count as a login, but its file stays, because no answer is
    // not a refusal.
    EXPECT_FALSE(offline.IsLoggedIn());
    EXPECT_TRUE(std::filesystem::exists(offline.SessionFile())) << "tried again at the next start";
    EXPECT_TRUE(log.Contains("cannot check the saved session"));
}

TEST_F(SocialTest, ShareRecordsTheLinkAndABadLoginAnswersAnError) {
    Social social(queue, log, Endpoint(), device.Path());
    SignUpAndLogIn(social);
    std::optional<sdk::social::ShareResult> share;
    social.ShareLink("https://example.org/quiz", "Tallyra Quiz", "Play", "https://example.org/icon.png",
                     [&](const auto& r) { share = r; });
    ASSERT_TRUE(RunUntil([&] { return share.has_value(); }));
    EXPECT_EQ(share->error, "");
    EXPECT_FALSE(share->postId.empty());

    std::optional<LoginResult> bad;
    // Tried on the client that is already logged in, to show that a refusal neither gives a token
    // nor drops the one in use.
    social.LogInWithPassword("ann@example.org", "wrong-password", {"public_profile"},
                             [&](const auto& r) { bad = r; });
    ASSERT_TRUE(RunUntil([&] { return bad.has_value(); }));
    EXPECT_NE(bad->error, "");
    EXPECT_FALSE(bad->accessToken);
    EXPECT_TRUE(social.IsLoggedIn()) << "a failed login leaves the session as it was";
}

// The server's certificate, made before the fixture's server starts with it.
struct ServedCertificate {
    // Held in a base class and not as a member of the fixture, because members are built only
    // after all the bases, and by then the server is already running.
    TestCertificate certificate;
};

// The social client against the real server started with a throw-away certificate: https only.
class SocialOverHttpsTest : protected ServedCertificate, public SocialTest {
protected:
    // Bases are built from left to right, so the certificate exists when its arguments go to
    // SocialTest. With the two bases swapped, this would read an object not yet built.
    SocialOverHttpsTest() : SocialTest(certificate.ServerArgs()) {}
};

TEST_F(SocialOverHttpsTest, APlayerSignsUpLogsInAndGetsThePictureTheServerLinksTo) {
    ASSERT_EQ(Endpoint().BaseUrl().rfind("https://", 0), 0u);
    Social social(queue, log, Endpoint(), device.Path());
    SignUpAndLogIn(social);
    EXPECT_TRUE(social.IsLoggedIn());
    EXPECT_EQ(Graph(social, "/me").resultDictionary["name"], "Ann Lee");

    // The picture's address is the server's https one, and the game's downloads trust the same file.
    GraphResult link = Graph(social, "/me/picture?type=square&height=100&width=100&redirect=false");
    const std::string url = link.resultDictionary["data"]["url"].get<std::string>();
    EXPECT_EQ(url.rfind(server.BaseUrl() + "/social/pictures/", 0), 0u) << url;
    engine::Web web(log, queue, false);
    // Set before the download, because the server's certificate is self-signed and would otherwise
    // not be trusted.
    web.SetCaFile(server.TlsCertificate());
    auto picture = web.Download(url, engine::Origin::Outside);
    ASSERT_TRUE(RunUntil([&] { return picture->IsDone(); }));
    ASSERT_TRUE(picture->Succeeded()) << picture->Error();
    ASSERT_NE(picture->Texture(), nullptr);
    // Matches the width=100 in the query that asked for the link, so the address leads to the
    // picture in that size.
    EXPECT_EQ(picture->Texture()->Width(), 100);
}

TEST_F(SocialOverHttpsTest, ADeviceThatTrustsAnotherCertificateReachesNothing) {
    TestCertificate other("another server");
    auto endpoint = Endpoint();
    // Only the trusted file differs from the fixture's endpoint. Host, port and TLS stay the same,
    // so the refusal can come from nothing but the certificate.
    endpoint.caFile = other.Certificate().string();
    Social social(queue, log, endpoint, device.Path());
    std::optional<std::string> error;
    social.CreateAccount("Ann Lee", "ann@example.org", "password1", [&](const auto& r) { error = r.error; });
    ASSERT_TRUE(RunUntil([&] { return error.has_value(); }));
    EXPECT_NE(error->find("certificate refused: self-signed certificate"), std::string::npos) << *error;

    // Nothing reached the server: the same account can still be made by a device that trusts it.
    Social trusting(queue, log, Endpoint(), device.Path() / "trusting");
    // The helper expects the account to be created without an error.
    SignUpAndLogIn(trusting);
}

}  // namespace
}  // namespace tallyra::test
