/*
 * Keeps a table of routes, serves them through a front it creates in Start, and turns what
 * handlers throw into JSON refusals. A request's method and path are looked up with Find, and the
 * route found goes to Run or RunWithoutWaiting, which return the finished answer. Find hands out
 * pointers into the route table and takes no lock, so the table must be complete before Start.
 * Warnings about peers share one limiter, which Stop empties into the log once the front has
 * stopped.
 */
#include "server/HttpService.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "net/room/LogText.h"
#include "server/HttpError.h"
#include "server/HttpFront.h"
#include "server/Storage.h"
#include "server/StorageError.h"

namespace server {

using nlohmann::json;

namespace {

// The "details" member is left out when there are none, so clients must treat it as optional;
// otherwise each field name maps to its texts.
json ErrorBody(const std::string& code, const std::string& message, const HttpError::Details& details = {}) {
    json body = {{"error", code}, {"message", message}};
    if (!details.empty()) {
        json fields = json::object();
        for (const auto& [field, texts] : details) {
            fields[field] = texts;
        }
        body["details"] = fields;
    }
    return body;
}

// Texts in answers are JSON, which must be UTF-8: anything else a message might carry is replaced, so that
// writing the answer cannot fail.
std::string Dump(const json& body) {
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

int HttpService::DefaultReactorThreads() {
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 2; 4
    // cores give 4 threads and 32 give 8.
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
}

HttpService::HttpService(Limits limits) : limits_(std::move(limits)) {}

HttpService::~HttpService() {
    Stop();
}

int HttpService::Start(const std::string& host, int port) {
    front_ = std::make_unique<HttpFront>(*this, limits_);
    int bound = front_->Start(host, port);
    // Built from the bound port, not the requested one: with port 0 the URL would otherwise end in
    // ":0".
    baseUrl_ =
        std::string(limits_.tls.Enabled() ? "https://" : "http://") + host + ":" + std::to_string(bound);
    return bound;
}

void HttpService::Stop() {
    if (front_) {
        // The front stops before the limiter is flushed, because handlers still running may add
        // warnings through Warn. Resetting front_ makes a second call, such as the destructor's,
        // do nothing.
        front_->Stop();
        front_.reset();
        for (const auto& note : warnings_.Flush()) {
            spdlog::warn("http: {}", note);
        }
    }
}

void HttpService::Add(const char* method, const std::string& pattern, Handler handler, RouteOptions options) {
    // A route can lower the service's body limit but not raise it: with the default limits, a
    // route asking for 2 MiB gets 1052672 bytes. A malformed pattern throws std::regex_error here,
    // at registration.
    routes_.push_back({method, std::regex(pattern), std::move(handler),
                       std::min(options.maxBodyBytes, limits_.maxBodyBytes), options.work});
}

void HttpService::Get(const std::string& pattern, Handler handler, RouteOptions options) {
    Add("GET", pattern, std::move(handler), options);
}

void HttpService::Post(const std::string& pattern, Handler handler, RouteOptions options) {
    Add("POST", pattern, std::move(handler), options);
}

void HttpService::Put(const std::string& pattern, Handler handler, RouteOptions options) {
    Add("PUT", pattern, std::move(handler), options);
}

void HttpService::Delete(const std::string& pattern, Handler handler, RouteOptions options) {
    Add("DELETE", pattern, std::move(handler), options);
}

const HttpService::Route* HttpService::Find(const std::string& method, const std::string& path,
                                            std::vector<std::string>* matches) const {
    // Routes are tried in the order they were added and the first match wins, so a narrow pattern
    // must be registered before a broad one that also covers it. regex_match needs the whole path
    // to fit: "/a" does not match "/a/b".
    for (const auto& route : routes_) {
        std::smatch match;
        if (route.method == method && std::regex_match(path, match, route.pattern)) {
            if (matches) {
                // Copies the text out of the match, whole path first; a group that took no part
                // becomes an empty string, so group numbers stay in place.
                matches->assign(match.begin(), match.end());
            }
            return &route;
        }
    }
    return nullptr;
}

HttpResponse HttpService::Run(const Route& route, const HttpRequest& request) const {
    HttpResponse response;
    auto refuse = [&](HttpResponse refusal) {
        // A refusal replaces whatever the handler had begun to answer.
        response = std::move(refusal);
    };
    try {
        route.handler(request, response);
    } catch (const StoreWouldWait&) {
        // Must come ahead of the broader handlers below, which would turn it into a 500;
        // RunWithoutWaiting relies on it getting through.
        throw;
    } catch (const HttpError& error) {
        Warn(request.remoteAddress, "refused request",
             "refused " + request.method + " " + net::room::ForLog(request.path) + " from " + Peer(request) +
                 ": " + std::to_string(error.Status()) + " " + net::room::ForLog(error.Message()));
        HttpResponse refusal;
        Reply(refusal, ErrorBody(error.Code(), error.Message(), error.GetDetails()), error.Status());
        // Zero or less means the error carries no waiting time, and the header is left out.
        if (error.RetryAfterSeconds() > 0) {
            refusal.SetHeader("Retry-After", std::to_string(error.RetryAfterSeconds()));
        }
        refuse(std::move(refusal));
    } catch (const StorageError& error) {
        spdlog::error("store failed on {} {}: {}", request.method, net::room::ForLog(request.path),
                      net::room::ForLog(error.what()));
        // Only a busy store is worth retrying, so it alone answers 503 with a one-second
        // Retry-After; other store errors answer 500. The error's own text goes to the log, while
        // the client gets a fixed message.
        bool busy = error.Code() == SQLITE_BUSY;
        HttpResponse refusal = busy ? Refusal(503, "Busy", "the store is busy, try again")
                                    : Refusal(500, "ServerError", "the store failed");
        if (busy) {
            refusal.SetHeader("Retry-After", "1");
        }
        refuse(std::move(refusal));
    } catch (const std::exception& error) {
        spdlog::error("failed on {} {}: {}", request.method, net::room::ForLog(request.path),
                      net::room::ForLog(error.what()));
        refuse(Refusal(500, "ServerError", "the server failed to answer"));
    } catch (...) {
        spdlog::error("failed on {} {}: an exception of no known type", request.method,
                      net::room::ForLog(request.path));
        refuse(Refusal(500, "ServerError", "the server failed to answer"));
    }
    return response;
}

std::optional<HttpResponse> HttpService::RunWithoutWaiting(const Route& route,
                                                           const HttpRequest& request) const {
    // Stays in scope until the return, so it covers the handler's whole run.
    Storage::NoWaiting noWaiting;
    try {
        return Run(route, request);
    } catch (const StoreWouldWait&) {
        // The partly built answer is dropped with the exception, and the worker starts the handler
        // again from the beginning.
        return std::nullopt;
    }
}

void HttpService::Warn(const std::string& address, std::string_view kind, const std::string& line) const {
    auto decision = warnings_.Check(address, kind);
    // Notes are written even when this line is held back, and ahead of it when it is not.
    for (const auto& note : decision.notes) {
        spdlog::warn("http: {}", note);
    }
    if (decision.write) {
        spdlog::warn("http: {}", line);
    }
}

void HttpService::TellHeldBackWarnings() const {
    for (const auto& note : warnings_.Expire()) {
        spdlog::warn("http: {}", note);
    }
}

void HttpService::Reply(HttpResponse& response, const json& body, int status) {
    response.status = status;
    response.SetContent(Dump(body), "application/json");
}

HttpResponse HttpService::Refusal(int status, const std::string& code, const std::string& message) {
    HttpResponse response;
    Reply(response, ErrorBody(code, message), status);
    return response;
}

std::string HttpService::BearerToken(const HttpRequest& request) {
    const std::string header = request.Header("authorization");
    const std::string prefix = "Bearer ";
    // The size must exceed the prefix's 7 characters, so a missing header or a bare "Bearer "
    // gives an empty token, while "Bearer abc" gives "abc".
    return header.size() > prefix.size() && header.compare(0, prefix.size(), prefix) == 0
               ? header.substr(prefix.size())
               : std::string();
}

std::string HttpService::Peer(const HttpRequest& request) {
    return request.remoteAddress + ":" + std::to_string(request.remotePort);
}

}  // namespace server
