#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "engine/Texture.h"
#include "server/Api.h"

namespace tallyra::test {
namespace {

class SocialServiceTest : public ::testing::Test {
protected:
    ServerProcess server;
    Api api{server};
};

std::shared_ptr<engine::Texture> Png(const Answer& answer) {
    EXPECT_EQ(answer.contentType, "image/png");
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(answer.body.data()),
                                        answer.body.size());
    return engine::Texture::LoadFromMemory(bytes);
}

TEST_F(SocialServiceTest, SignUpAndLoginGiveUserIdAndTokenForTheGrantedPermissions) {
    std::string id = api.SignUp("Ann Lee", "ann@example.org");
    Answer login = api.Post("/social/login", {{"email", "ann@example.org"},
                                              {"password", "password1"},
                                              {"permissions", {"public_profile", "email", "user_posts"}}});
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_EQ(login.json["user_id"], id);
    EXPECT_EQ(login.json["granted_permissions"], nlohmann::json({"public_profile", "email"}));
    EXPECT_EQ(login.json["declined_permissions"], nlohmann::json({"user_posts"}));
    const std::string token = login.json["access_token"];
    EXPECT_GE(token.size(), 43u);  // 256 random bits
    Answer me = api.Get("/social/graph/me", token);
    EXPECT_EQ(me.json, nlohmann::json({{"id", id}, {"name", "Ann Lee"}}));
    EXPECT_EQ(api.Get("/social/graph/" + id, token).json["name"], "Ann Lee");
    // The store holds the token's hash only.
    EXPECT_EQ(api.Get("/social/graph/me", "x" + token).status, 401);
    EXPECT_EQ(api.Get("/social/graph/me").status, 401);
}

TEST_F(SocialServiceTest, WrongPasswordAndUnknownAccountAnswerTheSameRefusal) {
    api.SignUp("Ann", "ann@example.org");
    Answer wrong = api.Post("/social/login", {{"email", "ann@example.org"}, {"password", "password2"}});
    Answer unknown = api.Post("/social/login", {{"email", "bob@example.org"}, {"password", "password1"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(wrong.body, unknown.body);
    EXPECT_EQ(api.Post("/social/accounts",
                       {{"name", "A2"}, {"email", "ANN@example.org"}, {"password", "password1"}})
                  .status,
              409);
}

TEST_F(SocialServiceTest, AnEmailIsReadOnlyByItsOwnerWithTheEmailPermission) {
    std::string ann = api.SignUp("Ann", "ann@example.org");
    api.SignUp("Bob", "bob@example.org");
    std::string withEmail = api.LogIn("ann@example.org", {"public_profile", "email"});
    std::string withoutEmail = api.LogIn("ann@example.org", {"public_profile"});
    std::string bob = api.LogIn("bob@example.org");

    EXPECT_EQ(api.Get("/social/graph/me?fields=email", withEmail).json,
              nlohmann::json({{"id", ann}, {"email", "ann@example.org"}}));
    EXPECT_EQ(api.Get("/social/graph/" + ann + "?fields=email", withEmail).json["email"], "ann@example.org");
    EXPECT_FALSE(api.Get("/social/graph/me?fields=email", withoutEmail).json.contains("email"));
    Answer other = api.Get("/social/graph/" + ann + "?fields=name,email", bob);
    EXPECT_EQ(other.json, nlohmann::json({{"id", ann}, {"name", "Ann"}}));
}

TEST_F(SocialServiceTest, PicturesAreSquarePngsAtTheSizeAsked) {
    std::string ann = api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");

    auto portrait = Png(api.Get("/social/graph/me/picture?type=square&height=140&width=140", token));
    ASSERT_TRUE(portrait);
    EXPECT_EQ(portrait->Width(), 140);
    EXPECT_EQ(portrait->Height(), 140);
    // Unequal sides still give a square, of the larger side.
    auto uneven = Png(api.Get("/social/graph/" + ann + "/picture?type=square&height=100&width=140", token));
    ASSERT_TRUE(uneven);
    EXPECT_EQ(uneven->Width(), 140);
    EXPECT_EQ(uneven->Height(), 140);

    Answer link = api.Get("/social/graph/me/picture?type=square&height=100&width=100&redirect=false", token);
    ASSERT_EQ(link.status, 200) << link.body;
    EXPECT_TRUE(link.json["data"]["is_silhouette"].get<bool>());
    const std::string url = link.json["data"]["url"];
    const std::string prefix = server.BaseUrl();
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    auto downloaded = Png(api.Get(url.substr(prefix.size())));
    ASSERT_TRUE(downloaded);
    EXPECT_EQ(downloaded->Width(), 100);

    // A picture the player sets replaces the portrait: a red 300 x 200 picture comes back as a red square.
    engine::Texture red(300, 200);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            red.SetPixelRgba(x, y, 0xff0000ffu);
        }
    }
    auto bytes = red.EncodePng();
    Answer set =
        api.Send("PUT", "/social/me/picture", std::string(bytes.begin(), bytes.end()), token, "image/png");
    ASSERT_EQ(set.status, 200) << set.body;
    // Sides come in a few sizes: 64 is answered at 100, 600 at 1024.
    auto mine = Png(api.Get("/social/graph/me/picture?type=square&height=64&width=64", token));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->Width(), 100);
    EXPECT_EQ(mine->PixelRgba(50, 50), 0xff0000ffu);
    EXPECT_EQ(Png(api.Get("/social/pictures/" + ann + "?size=600"))->Width(), 1024);
    EXPECT_FALSE(
        api.Get("/social/graph/me/picture?redirect=false", token).json["data"]["is_silhouette"].get<bool>());
    EXPECT_EQ(api.Send("PUT", "/social/me/picture", "not a picture", token, "image/png").status, 400);
}

TEST_F(SocialServiceTest, LogoutEndsTheSession) {
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    std::string other = api.LogIn("ann@example.org");
    EXPECT_EQ(api.Post("/social/logout", nlohmann::json::object(), token).status, 200);
    EXPECT_EQ(api.Get("/social/graph/me", token).status, 401);
    EXPECT_EQ(api.Get("/social/token", token).status, 401);
    EXPECT_EQ(api.Get("/social/graph/me", other).status, 200);
}

TEST_F(SocialServiceTest, FailedLoginsAreLimitedPerAccountEvenForTheRightPassword) {
    api.SignUp("Ann", "ann@example.org");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(api.Post("/social/login",
                           {{"email", "ann@example.org"}, {"password", "guess" + std::to_string(i)}})
                      .status,
                  401);
    }
    Answer refused = api.Post("/social/login", {{"email", "ann@example.org"}, {"password", "password1"}});
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.json["error"], "TooManyAttempts");
    EXPECT_NE(server.Log().find("too many failed logins"), std::string::npos);
}

TEST_F(SocialServiceTest, RefusedLoginsFromOneAddressWriteAFewLinesOnly) {
    for (int i = 0; i < 200; ++i) {
        api.Post("/social/login", {{"email", "ann@example.org"}, {"password", "guess" + std::to_string(i)}});
    }
    server.Stop();
    const std::string log = server.Log();
    int lines = 0;
    for (auto at = log.find("refused POST /social/login"); at != std::string::npos;
         at = log.find("refused POST /social/login", at + 1)) {
        ++lines;
    }
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 5) << log;
    // The rest are told as a count.
    EXPECT_NE(log.find("similar lines from 127.0.0.1 held back"), std::string::npos) << log;
}

TEST_F(SocialServiceTest, FailedLoginsAreLimitedPerAddressAcrossAccounts) {
    // 20 failures from one address, 4 per account (below the per-account limit), then even a good login
    // from that address waits.
    for (int a = 0; a < 5; ++a) {
        for (int i = 0; i < 4; ++i) {
            api.Post("/social/login",
                     {{"email", "nobody" + std::to_string(a) + "@example.org"}, {"password", "password1"}});
        }
    }
    api.SignUp("Ann", "ann@example.org");
    EXPECT_EQ(api.Post("/social/login", {{"email", "ann@example.org"}, {"password", "password1"}}).status,
              429);
}

TEST_F(SocialServiceTest, FriendsAreMadeByBothAskingOrByTheOperator) {
    std::string ann = api.SignUp("Ann", "ann@example.org");
    std::string bob = api.SignUp("Bob", "bob@example.org");
    std::string cy = api.SignUp("Cy", "cy@example.org");
    std::string annToken = api.LogIn("ann@example.org");
    std::string bobToken = api.LogIn("bob@example.org");

    EXPECT_EQ(api.Post("/social/me/friends", {{"user_id", bob}}, annToken).json["status"], "requested");
    EXPECT_EQ(api.Get("/social/me/friends", annToken).json["data"], nlohmann::json::array());
    EXPECT_EQ(api.Post("/social/me/friends", {{"user_id", ann}}, bobToken).json["status"], "friends");
    EXPECT_EQ(api.Get("/social/me/friends", annToken).json["data"],
              nlohmann::json::array({{{"id", bob}, {"name", "Bob"}}}));

    EXPECT_EQ(server.RunCommand({"friends", "add", "ann@example.org", cy}), 0);
    EXPECT_EQ(api.Get("/social/me/friends", annToken).json["data"].size(), 2u);
    EXPECT_NE(server.RunCommand({"friends", "add", ann, "nobody@example.org"}), 0);

    EXPECT_EQ(api.Send("DELETE", "/social/me/friends/" + bob, "", annToken).status, 200);
    EXPECT_EQ(api.Get("/social/me/friends", bobToken).json["data"], nlohmann::json::array());
}

TEST_F(SocialServiceTest, SharedLinksAreRecorded) {
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    Answer share = api.Post("/social/me/shares",
                            {{"content_url", "https://example.org/quiz"},
                             {"title", "Tallyra Quiz"},
                             {"description", "Play with me"},
                             {"picture_url", "https://example.org/icon.png"}},
                            token);
    ASSERT_EQ(share.status, 200) << share.body;
    EXPECT_FALSE(share.json["post_id"].get<std::string>().empty());
    EXPECT_EQ(api.Post("/social/me/shares", {{"content_url", "javascript:alert(1)"}}, token).status, 400);
}

// A one-colour picture as PNG bytes.
std::string Plain(std::uint32_t rgba) {
    engine::Texture picture(40, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            picture.SetPixelRgba(x, y, rgba);
        }
    }
    auto bytes = picture.EncodePng();
    return std::string(bytes.begin(), bytes.end());
}

TEST(SocialServiceProcesses, APictureChangedThroughOneServerIsTheOneAnotherOnTheStoreAnswers) {
    ServerProcess first;
    ServerProcess second({}, first);
    Api one(first), other(second);
    const std::string ann = one.SignUp("Ann", "ann@example.org");
    const std::string token = one.LogIn("ann@example.org");
    const std::string path = "/social/pictures/" + ann + "?size=100";
    for (std::uint32_t colour : {0xff0000ffu, 0x00ff00ffu}) {
        ASSERT_EQ(one.Send("PUT", "/social/me/picture", Plain(colour), token, "image/png").status, 200);
        // The second server answers (and keeps) the picture of the moment, not one it drew before.
        auto seen = Png(other.Get(path));
        ASSERT_TRUE(seen);
        EXPECT_EQ(seen->PixelRgba(50, 50), colour);
    }
}

TEST(SocialServiceLimits, LimitsLiveInTheStoreAndHoldAcrossARestart) {
    ServerProcess server({"--sign-ups-per-address", "3", "--login-failures-per-account", "2"});
    {
        Api api(server);
        api.SignUp("Ann", "ann@example.org");
        api.SignUp("Bob", "bob@example.org");
        EXPECT_EQ(api.Post("/social/accounts",
                           {{"name", "A"}, {"email", "ann@example.org"}, {"password", "password1"}})
                      .status,
                  409);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(api.Post("/social/login", {{"email", "bob@example.org"}, {"password", "guess"}}).status,
                      401);
        }
    }
    server.Restart();
    Api api(server);
    EXPECT_EQ(
        api.Post("/social/accounts", {{"name", "Cy"}, {"email", "cy@example.org"}, {"password", "password1"}})
            .status,
        429);
    EXPECT_EQ(api.Post("/social/login", {{"email", "bob@example.org"}, {"password", "password1"}}).status,
              429);
    EXPECT_EQ(api.Post("/social/login", {{"email", "ann@example.org"}, {"password", "password1"}}).status,
              200);
}

TEST(SocialServiceLimits, AFullHashingPoolAnswersBusyAtOnceAndTheRestOfTheServerStaysQuick) {
    ServerProcess server({"--hash-threads", "1", "--hash-queue", "1"});
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    constexpr int kLogins = 16;
    std::vector<int> statuses(kLogins);
    std::vector<std::string> retryAfter(kLogins);
    std::vector<std::thread> threads;
    for (int i = 0; i < kLogins; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client(server.Host(), server.HttpPort());
            client.set_read_timeout(std::chrono::seconds(30));
            auto answer = client.Post(
                "/social/login", R"({"email":"ann@example.org","password":"password1"})", "application/json");
            statuses[i] = answer ? answer->status : 0;
            retryAfter[i] = answer ? answer->get_header_value("Retry-After") : "";
        });
    }
    // While the pool is busy, a request that hashes nothing is answered as usual.
    EXPECT_EQ(api.Get("/health").status, 200);
    for (auto& t : threads) {
        t.join();
    }
    int busy = 0;
    for (int i = 0; i < kLogins; ++i) {
        EXPECT_TRUE(statuses[i] == 200 || statuses[i] == 503) << statuses[i];
        if (statuses[i] == 503) {
            ++busy;
            EXPECT_EQ(retryAfter[i], "1");
        }
    }
    EXPECT_GE(busy, 1);
    EXPECT_LT(busy, kLogins);
}

// A login for an e-mail nobody signed up with is hashed like a wrong password for a known one, so its answer
// takes as long and tells nothing. Measured as the server's own CPU time rather than the answers' wall time,
// which the machine's load would blur: a password check is some hundred milliseconds of CPU, a login that
// skipped it about one.
TEST_F(SocialServiceTest, AnUnknownEmailCostsAPasswordCheckLikeAKnownOne) {
    api.SignUp("Ann", "ann@example.org");
    auto cpuOfLogins = [&](const std::string& email) {
        const double before = server.CpuSeconds();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(api.Post("/social/login",
                               {{"email", email == "ann@example.org" ? email : std::to_string(i) + email},
                                {"password", "wrong-password"}})
                          .status,
                      401);
        }
        return server.CpuSeconds() - before;
    };
    api.Post("/social/login",
             {{"email", "first@example.org"}, {"password", "x"}});  // makes the stand-in hash
    const double unknown = cpuOfLogins("nobody@example.org");
    const double known = cpuOfLogins("ann@example.org");
    EXPECT_GT(unknown, known / 3) << "unknown " << unknown << " s of CPU, known " << known << " s";
}

}  // namespace
}  // namespace tallyra::test
