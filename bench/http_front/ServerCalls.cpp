/*
 * Prepares a freshly started server for measurement through its HTTP API, one blocking FetchOnce
 * request at a time. WaitForHealth polls until the server answers; SessionTicket then makes four
 * calls in a fixed order, since the login's token buys the ticket and the ticket authorises the
 * statistics post. Those four go through Call, and the first failure ends the chain with its
 * reason in `trouble`.
 */
#include "bench/http_front/ServerCalls.h"

#include <nlohmann/json.hpp>
#include <random>
#include <thread>

namespace http_front {
namespace {

using nlohmann::json;

// One call of the account setup; the text member `wanted` of its answer (empty text when nothing is wanted),
// or nothing with `trouble` saying what went wrong.
std::optional<std::string> Call(const tcp::endpoint& server, const char* method, const char* path,
                                const json& body, const std::string& headers, const char* wanted,
                                std::string& trouble) {
    auto answer =
        FetchOnce(server, RequestText(method, path, headers, body.dump()), std::chrono::seconds(10));
    std::string call = std::string(method) + " " + path;
    // Integer division keeps the status class: 201 gives 2 and passes, 302 gives 3 and fails.
    if (!answer || answer->status / 100 != 2) {
        trouble = call + " answered " +
                  (answer ? std::to_string(answer->status) + " " + answer->body : std::string("nothing"));
        return std::nullopt;
    }
    // The body is not parsed here, so it need not be JSON. The returned empty text is still an
    // engaged optional, which callers test as success.
    if (!*wanted) {
        return std::string();
    }
    // With exceptions off, a malformed body becomes a discarded value, which the is_object test
    // rejects.
    json parsed = json::parse(answer->body, nullptr, false);
    if (!parsed.is_object() || !parsed.contains(wanted) || !parsed[wanted].is_string()) {
        trouble = call + " answered without \"" + wanted + "\": " + answer->body.substr(0, 200);
        return std::nullopt;
    }
    return parsed[wanted].get<std::string>();
}

}  // namespace

double WaitForHealth(const tcp::endpoint& server, Clock::duration limit) {
    static const std::string kHealth = RequestText("GET", "/health");
    auto start = Clock::now();
    // The limit is tested only between tries, so a last try begun just before it can finish later
    // and still count.
    while (Clock::now() - start < limit) {
        auto answer = FetchOnce(server, kHealth, std::chrono::seconds(1));
        if (answer && answer->status == 200) {
            return std::chrono::duration<double>(Clock::now() - start).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::optional<std::string> SessionTicket(const tcp::endpoint& server, std::string& trouble) {
    std::random_device seed;
    std::string email = "bench@example.com";
    std::string password = "pw-" + std::to_string(seed()) + "-" + std::to_string(seed());
    json account = {{"name", "Bench"}, {"email", email}, {"password", password}};
    if (!Call(server, "POST", "/social/accounts", account, "", "", trouble)) {
        return std::nullopt;
    }
    json login = {{"email", email}, {"password", password}, {"permissions", json::array()}};
    auto token = Call(server, "POST", "/social/login", login, "", "access_token", trouble);
    if (!token) {
        return std::nullopt;
    }
    json backendLogin = {{"title_id", "bench"}, {"access_token", *token}, {"create_account", true}};
    auto ticket = Call(server, "POST", "/backend/login", backendLogin, "", "session_ticket", trouble);
    if (!ticket) {
        return std::nullopt;
    }
    // The nested braces build an array holding one object:
    // {"statistics":[{"statistic_name":"score","value":42}]}.
    json statistic = {{"statistics", {{{"statistic_name", "score"}, {"value", 42}}}}};
    if (!Call(server, "POST", "/backend/statistics", statistic, "Authorization: Bearer " + *ticket + "\r\n",
              "", trouble)) {
        return std::nullopt;
    }
    return ticket;
}

}  // namespace http_front
