#include <gtest/gtest.h>

#include "server/Api.h"
#include "server/StoreSnapshot.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

enum class Auth { None, Social, Ticket };

struct BadRequest {
    const char* what;
    std::string method;
    std::string path;
    std::string body;
    Auth auth;
    int status;
    std::string error;
};

std::string Stat(const std::string& value) {
    return R"({"statistics":[{"statistic_name":"Default","value":)" + value + "}]}";
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(BadRequestTest, EachAnswersAClearErrorAndLeavesTheStoredDataUnchanged) {
    ServerProcess server;
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    const std::string token = api.LogIn("ann@example.org");
    const std::string ticket = api.Post("/backend/login", {{"title_id", "TQ1"}, {"access_token", token}, {"create_account", true}})
                                   .json["session_ticket"];
    ASSERT_EQ(api.Send("POST", "/backend/statistics", Stat("7"), ticket).status, 200);
    const std::string page = R"({"statistic_name":"Default","start_position":0,"max_results_count":)";
    const std::string event = R"({"name":"select_content","content_type":"x","item_id":"1","time_ms":1})";
    std::string manyEvents = R"({"installation_id":"install-0001","events":[)";
    for (int i = 0; i < 101; ++i) {
        manyEvents += (i ? "," : "") + event;
    }
    manyEvents += "]}";

    const std::vector<BadRequest> cases = {
        {"malformed JSON", "POST", "/social/accounts", R"({"name":"Bo",)", Auth::None, 400, "InvalidJson"},
        {"not an object", "POST", "/social/login", "[1,2]", Auth::None, 400, "InvalidJson"},
        {"empty body", "POST", "/backend/statistics", "", Auth::Ticket, 400, "InvalidJson"},
        {"too deep", "POST", "/backend/statistics", R"({"statistics":)" + Nested(40) + "}", Auth::Ticket, 400, "InvalidJson"},
        {"missing e-mail", "POST", "/social/accounts", R"({"name":"Bo","password":"password1"})", Auth::None, 400, "InvalidField"},
        {"missing statistics", "POST", "/backend/statistics", "{}", Auth::Ticket, 400, "InvalidField"},
        {"missing title", "POST", "/backend/login", R"({"access_token":"abc"})", Auth::None, 400, "InvalidField"},
        {"name a number", "POST", "/social/accounts", R"({"name":5,"email":"bo@example.org","password":"password1"})", Auth::None, 400, "InvalidField"},
        {"value a string", "POST", "/backend/statistics", Stat("\"10\""), Auth::Ticket, 400, "InvalidField"},
        {"value a fraction", "POST", "/backend/statistics", Stat("1.5"), Auth::Ticket, 400, "InvalidField"},
        {"statistics not a list", "POST", "/backend/statistics", R"({"statistics":"Default"})", Auth::Ticket, 400, "InvalidField"},
        {"create_account a string", "POST", "/backend/login", R"({"title_id":"T","access_token":"a","create_account":"yes"})", Auth::None, 400, "InvalidField"},
        {"value above 32 bits", "POST", "/backend/statistics", Stat("2147483648"), Auth::Ticket, 400, "InvalidField"},
        {"value below 32 bits", "POST", "/backend/statistics", Stat("-2147483649"), Auth::Ticket, 400, "InvalidField"},
        {"value far outside", "POST", "/backend/statistics", Stat("18446744073709551616"), Auth::Ticket, 400, "InvalidField"},
        {"page of none", "POST", "/backend/leaderboard", page + "0}", Auth::Ticket, 400, "InvalidField"},
        {"page too long", "POST", "/backend/leaderboard", page + "101}", Auth::Ticket, 400, "InvalidField"},
        {"negative start", "POST", "/backend/leaderboard", R"({"statistic_name":"Default","start_position":-1,"max_results_count":5})", Auth::Ticket, 400, "InvalidField"},
        {"name too long", "POST", "/social/accounts", R"({"name":")" + std::string(65, 'n') + R"(","email":"bo@example.org","password":"password1"})", Auth::None, 400, "InvalidField"},
        {"name with control", "POST", "/social/accounts", R"({"name":"B\u0007o","email":"bo@example.org","password":"password1"})", Auth::None, 400, "InvalidField"},
        {"display name too long", "POST", "/backend/display-name", R"({"display_name":")" + std::string(65, 'd') + R"("})", Auth::Ticket, 400, "InvalidField"},
        {"short password", "POST", "/social/accounts", R"({"name":"Bo","email":"bo@example.org","password":"short"})", Auth::None, 400, "InvalidField"},
        {"not an e-mail", "POST", "/social/accounts", R"({"name":"Bo","email":"bo.example.org","password":"password1"})", Auth::None, 400, "InvalidField"},
        {"oversized JSON", "POST", "/social/accounts", R"({"name":")" + std::string(70 * 1024, 'n') + R"("})", Auth::None, 413, "BodyTooLarge"},
        {"oversized upload", "PUT", "/social/me/picture", std::string(2 * 1024 * 1024, 'p'), Auth::Social, 413, "BodyTooLarge"},
        {"unknown route", "GET", "/backend/nothing", "", Auth::Ticket, 404, "NotFound"},
        {"unknown method", "DELETE", "/social/login", "", Auth::None, 404, "NotFound"},
        {"unknown user", "GET", "/social/graph/999999", "", Auth::Social, 404, "NotFound"},
        {"unknown graph field", "GET", "/social/graph/me?fields=password_hash", "", Auth::Social, 400, "InvalidField"},
        {"picture too wide", "GET", "/social/graph/me/picture?type=square&height=10&width=5000", "", Auth::Social, 400, "InvalidField"},
        {"picture side text", "GET", "/social/graph/me/picture?width=abc", "", Auth::Social, 400, "InvalidField"},
        {"no ticket", "POST", "/backend/statistics", Stat("9"), Auth::None, 401, "Unauthorized"},
        {"social token for backend", "POST", "/backend/statistics", Stat("9"), Auth::Social, 401, "Unauthorized"},
        {"no token for graph", "GET", "/social/graph/me", "", Auth::None, 401, "Unauthorized"},
        {"database key with a dot", "PUT", "/database/users/a.b", "{}", Auth::Social, 400, "InvalidField"},
        {"database empty key", "PUT", "/database/users//x", "{}", Auth::Social, 400, "InvalidField"},
        {"database bad value", "PUT", "/database/users/-Nx1", "{email:1}", Auth::Social, 400, "InvalidJson"},
        {"event of another kind", "POST", "/analytics/events", R"({"installation_id":"install-0001","events":[{"name":"purchase","content_type":"x","item_id":"1","time_ms":1}]})", Auth::None, 400, "InvalidField"},
        {"too many events", "POST", "/analytics/events", manyEvents, Auth::None, 400, "InvalidField"},
        {"bad installation id", "POST", "/analytics/events", R"({"installation_id":"../x","events":[]})", Auth::None, 400, "InvalidField"},
    };

    const std::string before = StoreSnapshot(server.StoreFile());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string auth = c.auth == Auth::Social ? token : c.auth == Auth::Ticket ? ticket : "";
        Answer a = api.Send(c.method, c.path, c.body, auth);
        EXPECT_EQ(a.status, c.status) << a.body;
        EXPECT_EQ(a.json.value("error", ""), c.error) << a.body;
        EXPECT_FALSE(a.json.value("message", "").empty()) << a.body;
        EXPECT_EQ(StoreSnapshot(server.StoreFile()), before);
    }
    // The server is still up and the good data is still there.
    EXPECT_EQ(api.Post("/backend/leaderboard", json::parse(page + "10}"), ticket).json["leaderboard"][0]["value"], 7);
}

}  // namespace
}  // namespace tallyra::test
