/*
 * Sends requests that the server has to refuse and checks the status, the error name and the
 * message, and that the stored data stays the same. Tables of cases go through one function that
 * takes a snapshot of the store before the first request and compares with it after each. One test
 * covers malformed and out-of-range input with default settings; another first uses up small
 * limits and then steps over them. The last sends bursts of requests from many threads to two
 * server processes on one store and counts how many were served.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "engine/Texture.h"
#include "server/Api.h"
#include "server/StoreSnapshot.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

// One request that must be refused: what it tries, the request with the bearer credential it carries
// (empty for none), and the refusal expected.
struct BadRequest {
    const char* what;
    std::string method;
    std::string path;
    std::string body;
    std::string credential;
    int status;
    std::string error;
};

// Sends each request and checks its refusal, and that the store is exactly as it was before the first.
void ExpectEachRefusedWithNoChange(const ServerProcess& server, Api& api,
                                   const std::vector<BadRequest>& cases) {
    // Taken once, so the whole setup, including logins and anything else that writes, must be
    // finished before this function is called.
    const std::string before = StoreSnapshot(server);
    for (const auto& c : cases) {
        // Adds the name of the case to each failure message of this pass, since the checks below
        // are the same lines for every case.
        SCOPED_TRACE(c.what);
        Answer a = api.Send(c.method, c.path, c.body, c.credential);
        EXPECT_EQ(a.status, c.status) << a.body;
        // If the reply is an object without an error member, value gives an empty text, so the
        // comparison fails and prints the body.
        EXPECT_EQ(a.json.value("error", ""), c.error) << a.body;
        EXPECT_FALSE(a.json.value("message", "").empty()) << a.body;
        // Only these two statuses mean that trying again later can help, so only they must carry
        // Retry-After; a quota refusal with 413 is not asked for it. The header lookup in httplib
        // ignores upper and lower case.
        if (a.status == 429 || a.status == 503) {
            EXPECT_FALSE(a.headers.find("Retry-After") == a.headers.end())
                << "a limit says when to come back";
        }
        // Compared inside the loop, so the first failing case is the one that wrote something. The
        // snapshot is not renewed, so the cases after it fail as well.
        EXPECT_EQ(StoreSnapshot(server), before);
    }
}

// The value is pasted in as raw JSON text, so a case can send what a typed builder would not: a
// quoted "10", the fraction 1.5 or a number too large for 64 bits.
std::string Stat(const std::string& value) {
    return R"({"statistics":[{"statistic_name":"Default","value":)" + value + "}]}";
}

// Nested(2) gives [[]]: lists inside lists with nothing in the innermost.
std::string Nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(BadRequestTest, EachAnswersAClearErrorAndLeavesTheStoredDataUnchanged) {
    ServerProcess server;
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    const std::string token = api.LogIn("ann@example.org");
    const std::string ticket =
        api.Post("/backend/login", {{"title_id", "TQ1"}, {"access_token", token}, {"create_account", true}})
            .json["session_ticket"];
    // Stores one good value before the snapshot, so that "unchanged" is tested on a store with
    // data in it; the end of the test reads this 7 back.
    ASSERT_EQ(api.Send("POST", "/backend/statistics", Stat("7"), ticket).status, 200);
    // Left open after the last key, so that a case completes it with its own count, such as 0} or
    // 101}, and the final check with 10}.
    const std::string page = R"({"statistic_name":"Default","start_position":0,"max_results_count":)";
    const std::string event = R"({"name":"select_content","content_type":"x","item_id":"1","time_ms":1})";
    std::string manyEvents = R"({"installation_id":"install-0001","events":[)";
    // Writes the same valid event 101 times, with a comma before each but the first, so only the
    // number of events is wrong.
    for (int i = 0; i < 101; ++i) {
        manyEvents += (i ? "," : "") + event;
    }
    manyEvents += "]}";

    // The texts are mostly raw because a JSON library would not write such broken input.
    // 2147483648 and -2147483649 lie one beyond what 32 signed bits hold, and 18446744073709551616
    // is 2 to the 64th, one beyond 64 unsigned bits. The case with create_account as a string also
    // carries a useless access token but expects 400 and not 401, so fields have to be checked
    // before the token. A wrong method on a known path is expected to answer 404, like an unknown
    // path.
    const std::vector<BadRequest> cases = {
        {"malformed JSON", "POST", "/social/accounts", R"({"name":"Bo",)", "", 400, "InvalidJson"},
        {"not an object", "POST", "/social/login", "[1,2]", "", 400, "InvalidJson"},
        {"empty body", "POST", "/backend/statistics", "", ticket, 400, "InvalidJson"},
        {"too deep", "POST", "/backend/statistics", R"({"statistics":)" + Nested(40) + "}", ticket, 400,
         "InvalidJson"},
        {"missing e-mail", "POST", "/social/accounts", R"({"name":"Bo","password":"password1"})", "", 400,
         "InvalidField"},
        {"missing statistics", "POST", "/backend/statistics", "{}", ticket, 400, "InvalidField"},
        {"missing title", "POST", "/backend/login", R"({"access_token":"abc"})", "", 400, "InvalidField"},
        {"name a number", "POST", "/social/accounts",
         R"({"name":5,"email":"bo@example.org","password":"password1"})", "", 400, "InvalidField"},
        {"value a string", "POST", "/backend/statistics", Stat("\"10\""), ticket, 400, "InvalidField"},
        {"value a fraction", "POST", "/backend/statistics", Stat("1.5"), ticket, 400, "InvalidField"},
        {"statistics not a list", "POST", "/backend/statistics", R"({"statistics":"Default"})", ticket, 400,
         "InvalidField"},
        {"create_account a string", "POST", "/backend/login",
         R"({"title_id":"T","access_token":"a","create_account":"yes"})", "", 400, "InvalidField"},
        {"value above 32 bits", "POST", "/backend/statistics", Stat("2147483648"), ticket, 400,
         "InvalidField"},
        {"value below 32 bits", "POST", "/backend/statistics", Stat("-2147483649"), ticket, 400,
         "InvalidField"},
        {"value far outside", "POST", "/backend/statistics", Stat("18446744073709551616"), ticket, 400,
         "InvalidField"},
        {"page of none", "POST", "/backend/leaderboard", page + "0}", ticket, 400, "InvalidField"},
        {"page too long", "POST", "/backend/leaderboard", page + "101}", ticket, 400, "InvalidField"},
        {"negative start", "POST", "/backend/leaderboard",
         R"({"statistic_name":"Default","start_position":-1,"max_results_count":5})", ticket, 400,
         "InvalidField"},
        {"name too long", "POST", "/social/accounts",
         R"({"name":")" + std::string(65, 'n') + R"(","email":"bo@example.org","password":"password1"})", "",
         400, "InvalidField"},
        {"name with control", "POST", "/social/accounts",
         R"({"name":"B\u0007o","email":"bo@example.org","password":"password1"})", "", 400, "InvalidField"},
        {"display name too long", "POST", "/backend/display-name",
         R"({"display_name":")" + std::string(65, 'd') + R"("})", ticket, 400, "InvalidField"},
        {"short password", "POST", "/social/accounts",
         R"({"name":"Bo","email":"bo@example.org","password":"short"})", "", 400, "InvalidField"},
        {"not an e-mail", "POST", "/social/accounts",
         R"({"name":"Bo","email":"bo.example.org","password":"password1"})", "", 400, "InvalidField"},
        {"oversized JSON", "POST", "/social/accounts", R"({"name":")" + std::string(70 * 1024, 'n') + R"("})",
         "", 413, "BodyTooLarge"},
        {"oversized upload", "PUT", "/social/me/picture", std::string(2 * 1024 * 1024, 'p'), token, 413,
         "BodyTooLarge"},
        {"unknown route", "GET", "/backend/nothing", "", ticket, 404, "NotFound"},
        {"unknown method", "DELETE", "/social/login", "", "", 404, "NotFound"},
        {"unknown user", "GET", "/social/graph/999999", "", token, 404, "NotFound"},
        {"unknown graph field", "GET", "/social/graph/me?fields=password_hash", "", token, 400,
         "InvalidField"},
        {"picture too wide", "GET", "/social/graph/me/picture?type=square&height=10&width=5000", "", token,
         400, "InvalidField"},
        {"picture side text", "GET", "/social/graph/me/picture?width=abc", "", token, 400, "InvalidField"},
        {"no ticket", "POST", "/backend/statistics", Stat("9"), "", 401, "Unauthorized"},
        {"social token for backend", "POST", "/backend/statistics", Stat("9"), token, 401, "Unauthorized"},
        {"no token for graph", "GET", "/social/graph/me", "", "", 401, "Unauthorized"},
        {"database key with a dot", "PUT", "/database/users/a.b", "{}", token, 400, "InvalidField"},
        {"database empty key", "PUT", "/database/users//x", "{}", token, 400, "InvalidField"},
        {"database bad value", "PUT", "/database/users/-Nx1", "{email:1}", token, 400, "InvalidJson"},
        {"event of another kind", "POST", "/analytics/events",
         R"({"installation_id":"install-0001","events":[{"name":"purchase","content_type":"x","item_id":"1","time_ms":1}]})",
         "", 400, "InvalidField"},
        {"too many events", "POST", "/analytics/events", manyEvents, "", 400, "InvalidField"},
        {"bad installation id", "POST", "/analytics/events", R"({"installation_id":"../x","events":[]})", "",
         400, "InvalidField"},
    };

    ExpectEachRefusedWithNoChange(server, api, cases);
    // The server is still up and the good data is still there.
    EXPECT_EQ(
        api.Post("/backend/leaderboard", json::parse(page + "10}"), ticket).json["leaderboard"][0]["value"],
        7);
}

// ---- cheating and spoiling ----

// A server with small limits, so that each is reached in a few requests.
const std::vector<std::string> kTightLimits = {"--login-failures-per-account",
                                               "3",
                                               "--login-failures-per-address",
                                               "12",
                                               "--logins-per-account",
                                               "4",
                                               "--logins-per-address",
                                               "40",
                                               "--sign-ups-per-address",
                                               "8",
                                               "--tokens-per-user",
                                               "2",
                                               "--shares-per-day",
                                               "2",
                                               "--statistic-names-per-title",
                                               "3",
                                               "--database-bytes-per-user",
                                               "2048",
                                               "--analytics-events-per-installation",
                                               "10",
                                               "--analytics-events-per-address",
                                               "15",
                                               "--hash-queue",
                                               "64"};

// Each event is valid by itself, so a refusal can come only from the number sent for the
// installation or the address.
std::string Events(const std::string& installation, int count) {
    json events = json::array();
    for (int i = 0; i < count; ++i) {
        events.push_back({{"name", "select_content"},
                          {"content_type", "x"},
                          {"item_id", std::to_string(i)},
                          {"time_ms", 1}});
    }
    return json({{"installation_id", installation}, {"events", events}}).dump();
}

// For logins sent through Send: Api::LogIn expects 200 and would fail the test on an attempt that
// is meant to be refused.
std::string Credentials(const std::string& email, const std::string& password) {
    return json({{"email", email}, {"password", password}}).dump();
}

std::string Share() {
    return R"({"content_url":"https://tallyra-quiz.example/quiz"})";
}

// A genuine PNG from the engine's encoder, so the pixel count is what is wrong with the picture:
// 1100 x 1000 is 1,100,000 pixels.
std::string Png(int width, int height) {
    auto bytes = engine::Texture(width, height).EncodePng();
    return std::string(bytes.begin(), bytes.end());
}

// The setup brings each account just up to its limits and no further, so a login, sign-up or post
// added here can push a case over a different limit and change its answer.
TEST(CheatingTest, EachAttemptIsRefusedAndLeavesTheStoreUnchanged) {
    ServerProcess server(kTightLimits);
    Api api(server);
    const std::string bob = api.SignUp("Bob", "bob@example.org");
    api.SignUp("Cy", "cy@example.org");
    api.SignUp("Dee", "dee@example.org");
    api.SignUp("Flo", "flo@example.org");
    // This makes Bob's first token and the table below makes his second. Two are kept per user, so
    // the ticket stays valid and his fourth statistic name is refused for the quota, not for the
    // ticket.
    const std::string bobTicket = api.Player("bob@example.org", "TALLYRA");
    // Cy logs in just twice, here and for the token to be logged out. With two tokens kept per
    // user, this one survives and serves the cases below.
    const std::string cyToken = api.LogIn("cy@example.org");
    const std::string cyTicket =
        api.Post("/backend/login",
                 {{"title_id", "TALLYRA"}, {"access_token", cyToken}, {"create_account", true}})
            .json["session_ticket"];
    // A ticket made with a token that is then logged out.
    const std::string loggedOut = api.LogIn("cy@example.org");
    // No create_account is needed, because the login just above already made Cy's player for this
    // title.
    const std::string orphanTicket =
        api.Post("/backend/login", {{"title_id", "TALLYRA"}, {"access_token", loggedOut}})
            .json["session_ticket"];
    ASSERT_EQ(api.Post("/social/logout", json::object(), loggedOut).status, 200);
    // Dee keeps two tokens: her first, and the ticket made with it, go when her third and fourth come.
    const std::string deeFirst = api.LogIn("dee@example.org");
    // The ticket is made while Dee's first token is still good; it has to stop working once that
    // token is pushed out.
    const std::string deeTicket =
        api.Post("/backend/login",
                 {{"title_id", "TALLYRA"}, {"access_token", deeFirst}, {"create_account", true}})
            .json["session_ticket"];
    // These three make four logins for Dee with the one above, which is the limit per account. A
    // case below sends a fifth with the right password and expects 429.
    for (int i = 0; i < 3; ++i) {
        api.LogIn("dee@example.org");
    }
    // Flo's account has had its three failures.
    for (int i = 0; i < 3; ++i) {
        // The account's limit is three failures, so afterwards even the right password must get
        // 429. That is the case that follows in the table.
        ASSERT_EQ(
            api.Send("POST", "/social/login", Credentials("flo@example.org", "guess" + std::to_string(i)))
                .status,
            401);
    }
    // Sign-ups: four made, four more tried with e-mails already taken; all eight count.
    for (const char* taken : {"bob@example.org", "cy@example.org", "dee@example.org", "flo@example.org"}) {
        // 409 shows that the attempt got as far as the e-mail check. The limit is eight sign-ups
        // per address, so the ninth is refused with 429 whether its e-mail is new or taken; the
        // table tries both.
        ASSERT_EQ(
            api.Post("/social/accounts", {{"name", "X"}, {"email", taken}, {"password", "password1"}}).status,
            409);
    }
    // Cy fills the title's three statistic names, a day's shares and most of her database bytes.
    for (const char* name : {"Default", "second", "third"}) {
        // The quota belongs to the title and not to the player, which is why Bob, who has posted
        // nothing, is the one to try a fourth name.
        ASSERT_EQ(api.Post("/backend/statistics",
                           {{"statistics", {{{"statistic_name", name}, {"value", 100}}}}}, cyTicket)
                      .status,
                  200);
    }
    // Two shares are the limit for a day, so both are accepted here and the third is left to the
    // table.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(api.Send("POST", "/social/me/shares", Share(), cyToken).status, 200);
    }
    // The note alone takes 1800 of the 2048 bytes, leaving fewer than 248. A second record with a
    // note of 400 therefore does not fit, and growing this note to 2100 goes over the limit even
    // though it replaces the old one.
    const std::string record = json({{"email", "cy@example.org"}, {"note", std::string(1800, 'n')}}).dump();
    ASSERT_EQ(api.Send("PUT", "/database/users/-Ncy1", record, cyToken).status, 200);
    // Analytics: one installation at its day's events, and the address at its own with a second one.
    ASSERT_EQ(api.Send("POST", "/analytics/events", Events("install-0001", 10)).status, 200);
    // This installation has sent only 5 of its 10 events, but 10 + 5 reaches the 15 allowed per
    // address. An unused third installation is therefore refused as well.
    ASSERT_EQ(api.Send("POST", "/analytics/events", Events("install-0002", 5)).status, 200);

    // Read before the attempts, to compare with after them.
    const std::string cyId = api.Get("/social/token", cyToken).json["user_id"];
    auto stat = [](const std::string& name, std::int64_t value) {
        return json({{"statistics", {{{"statistic_name", name}, {"value", value}}}}}).dump();
    };
    auto displayName = [](const std::string& name) { return json({{"display_name", name}}).dump(); };
    auto signUp = [](const std::string& name, const std::string& email) {
        return json({{"name", name}, {"email", email}, {"password", "password1"}}).dump();
    };
    // Bob's login inside the table runs while the vector is built, so it happens before the
    // snapshot. The tight settings leave the score bounds at their defaults, so 3751 and -1501 are
    // one step outside. The sign-ups with forbidden characters expect 400 although the address has
    // used up its sign-ups, so the name has to be checked before that limit. Bob's own valid token
    // gets 403 for Cy's record, because the record is hers.
    const std::vector<BadRequest> cases = {
        {"display name \"me\"", "POST", "/backend/display-name", displayName("me"), cyTicket, 403,
         "Forbidden"},
        {"another player's social id as display name", "POST", "/backend/display-name", displayName(bob),
         cyTicket, 403, "Forbidden"},
        {"a name as display name", "POST", "/backend/display-name", displayName("Bob"), cyTicket, 403,
         "Forbidden"},
        {"account name with a right-to-left override", "POST", "/social/accounts",
         signUp("Cy\u202Eevil", "eve@example.org"), "", 400, "InvalidField"},
        {"account name with a zero-width joiner", "POST", "/social/accounts",
         signUp("C\u200Dy", "eve@example.org"), "", 400, "InvalidField"},
        {"account name with a C1 control", "POST", "/social/accounts", signUp("C\u0085y", "eve@example.org"),
         "", 400, "InvalidField"},
        {"the largest 32-bit score", "POST", "/backend/statistics", stat("Default", 2147483647), cyTicket,
         400, "InvalidField"},
        {"one more than a duel can give", "POST", "/backend/statistics", stat("Default", 3751), cyTicket, 400,
         "InvalidField"},
        {"one less than a duel can take", "POST", "/backend/statistics", stat("Default", -1501), cyTicket,
         400, "InvalidField"},
        {"a fourth statistic name", "POST", "/backend/statistics", stat("fourth", 1), bobTicket, 413,
         "QuotaExceeded"},
        {"a ticket whose social token was logged out", "POST", "/backend/statistics", stat("Default", 5),
         orphanTicket, 401, "Unauthorized"},
        {"a ticket whose social token was revoked", "POST", "/backend/statistics", stat("Default", 5),
         deeTicket, 401, "Unauthorized"},
        {"the oldest of too many tokens", "GET", "/social/token", "", deeFirst, 401, "Unauthorized"},
        {"a logged-out token", "GET", "/social/graph/me", "", loggedOut, 401, "Unauthorized"},
        {"a login past its account's failures", "POST", "/social/login",
         Credentials("flo@example.org", "password1"), "", 429, "TooManyAttempts"},
        {"a login past its account's logins", "POST", "/social/login",
         Credentials("dee@example.org", "password1"), "", 429, "TooManyRequests"},
        {"a sign-up past the address's attempts", "POST", "/social/accounts",
         signUp("Eve", "eve@example.org"), "", 429, "TooManyRequests"},
        {"a taken e-mail past the address's attempts", "POST", "/social/accounts",
         signUp("Eve", "bob@example.org"), "", 429, "TooManyRequests"},
        {"a third share in a day", "POST", "/social/me/shares", Share(), cyToken, 429, "TooManyRequests"},
        {"a record past the user's bytes", "PUT", "/database/users/-Ncy2",
         json({{"note", std::string(400, 'n')}}).dump(), cyToken, 413, "QuotaExceeded"},
        {"a record grown past the user's bytes", "PUT", "/database/users/-Ncy1/note",
         json(std::string(2100, 'n')).dump(), cyToken, 413, "QuotaExceeded"},
        {"data outside users", "PUT", "/database/games/g1", "{}", cyToken, 403, "Forbidden"},
        {"the top of the tree", "PUT", "/database/users", "{}", cyToken, 403, "Forbidden"},
        {"another user's record", "PUT", "/database/users/-Ncy1", "{}", api.LogIn("bob@example.org"), 403,
         "Forbidden"},
        {"an installation past its day's events", "POST", "/analytics/events", Events("install-0001", 1), "",
         429, "TooManyRequests"},
        {"an address past its day's events", "POST", "/analytics/events", Events("install-0003", 1), "", 429,
         "TooManyRequests"},
        {"a picture of too many pixels", "PUT", "/social/me/picture", Png(1100, 1000), cyToken, 400,
         "InvalidPicture"},
    };
    ExpectEachRefusedWithNoChange(server, api, cases);
    EXPECT_EQ(api.Get("/social/graph/me", cyToken).json["id"], cyId) << "the good tokens still work";
}

// N requests sent at once, each from a thread of its own, spread over the servers in turn; the status of
// each.
std::vector<int> AtOnce(const std::vector<const ServerProcess*>& servers, int n,
                        const std::function<Answer(Api&, int)>& send) {
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed and the vector never moves.
    std::vector<int> statuses(n);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int i = 0; i < n; ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference, which holds because the threads are joined before the function
        // returns.
        threads.emplace_back([&, i] {
            // A client per thread, so that requests do not wait for each other on one connection.
            // The index picks the server in turn: with 24 threads and two servers, each gets 12.
            // The client is built before the thread reports ready, to keep that work out of the
            // race.
            Api api(*servers[i % servers.size()]);
            ++ready;
            // Holds each thread until all n have arrived, so that the requests leave as close
            // together as possible. All n threads must reach the counter, or the others would wait
            // here for good.
            while (ready.load() < n) {
                std::this_thread::yield();
            }
            statuses[i] = send(api, i).status;
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // Joining has finished every write, so the statuses can be read without a lock.
    return statuses;
}

// One kind of attempt with the outcome expected of it. The function gets the thread's own client
// and its index, which a burst uses where the attempts must differ, as with new e-mails or record
// keys.
struct Burst {
    const char* what;
    std::function<Answer(Api&, int)> send;
    int served;  // the status of an attempt that was served
    int limit;   // how many may be served at most
};

// The attempts go to two server processes on one store, as a deployment of several would take them: the
// limits hold across processes, not in each.
TEST(CheatingTest, AttemptsSentAtOnceAreServedNoMoreThanTheLimit) {
    ServerProcess server(kTightLimits);
    ServerProcess second(kTightLimits, server);
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    api.SignUp("Bob", "bob@example.org");
    api.SignUp("Cy", "cy@example.org");
    // Bob's token and ticket serve several of the bursts below. The login bursts use Ann and Cy
    // instead, so they cannot push this token out.
    const std::string token = api.LogIn("bob@example.org");
    const std::string ticket =
        api.Post("/backend/login",
                 {{"title_id", "TALLYRA"}, {"access_token", token}, {"create_account", true}})
            .json["session_ticket"];
    // More than any limit in the table, the largest of which is 10, so each burst tries to go over
    // its own.
    constexpr int kAttempts = 24;

    // Eight sign-ups are allowed per address and three were made above, so the burst may add 5.
    // For records, four times 412 bytes is 1648 and fits into 2048, while a fifth would make 2060.
    // With wrong passwords, served means that the password was really checked and answered 401;
    // attempts over the limit must be turned away before that.
    const std::vector<Burst> bursts = {
        {"wrong passwords on one account",
         [](Api& a, int i) {
             return a.Send("POST", "/social/login",
                           Credentials("ann@example.org", "guess" + std::to_string(i)));
         },
         401, 3},
        {"good logins on one account",
         [](Api& a, int) {
             return a.Send("POST", "/social/login", Credentials("cy@example.org", "password1"));
         },
         200, 4},
        {"sign-ups from one address",
         [](Api& a, int i) {
             return a.Post("/social/accounts", {{"name", "N"},
                                                {"email", "n" + std::to_string(i) + "@example.org"},
                                                {"password", "password1"}});
         },
         201, 5},
        {"shares of one user",
         [&](Api& a, int) { return a.Send("POST", "/social/me/shares", Share(), token); }, 200, 2},
        {"new statistic names of one title",
         [&](Api& a, int i) {
             return a.Post("/backend/statistics",
                           {{"statistics", {{{"statistic_name", "s" + std::to_string(i)}, {"value", 1}}}}},
                           ticket);
         },
         200, 3},
        {"records of one user",
         [&](Api& a, int i) {
             return a.Send("PUT", "/database/users/-Nb" + std::to_string(i),
                           json(std::string(400, 'n')).dump(), token);
         },
         200, 4},  // each record takes 412 bytes of the 2048: its path and its value
        {"events of one installation",
         [](Api& a, int) { return a.Send("POST", "/analytics/events", Events("install-0001", 1)); }, 200, 10},
    };
    // The bursts run one after another on the same store, so what an earlier one uses up stays
    // used; each therefore aims at a limit that those before it leave alone.
    for (const auto& burst : bursts) {
        SCOPED_TRACE(burst.what);
        const auto statuses = AtOnce({&server, &second}, kAttempts, burst.send);
        const auto served = std::count(statuses.begin(), statuses.end(), burst.served);
        // Without this a server that refused everything would pass. Fewer than the limit is
        // accepted, because an attempt may also be turned away with 503.
        EXPECT_GE(served, 1);
        EXPECT_LE(served, burst.limit);
        for (int status : statuses) {
            // 429 is a rate limit, 413 a quota and 503 a server that cannot take the request now.
            // Any other status fails the test, among them 500 and the 0 that Api leaves when no
            // reply came.
            EXPECT_TRUE(status == burst.served || status == 429 || status == 413 || status == 503) << status;
        }
    }
}

}  // namespace
}  // namespace tallyra::test
