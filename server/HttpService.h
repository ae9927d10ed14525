#pragma once

#include <httplib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/Service.h"

namespace server {

// The HTTP/JSON listener. Routes are registered by the services before Start; a handler answers with
// Reply or throws HttpError, and every refusal becomes one JSON shape:
//   {"error": code, "message": text, "details": {field: [texts]}}
// Bodies above kMaxBodyBytes are refused before they are read in full.
class HttpService : public Service {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    static constexpr std::size_t kMaxBodyBytes = 1024 * 1024 + 4096;
    static constexpr int kListenBacklog = 1024;

    // `threads` serve connections at once (keep-alive connections hold one each).
    explicit HttpService(int threads);
    ~HttpService() override;

    std::string_view Name() const override { return "http"; }
    int Start(const std::string& host, int port) override;
    void Stop() override;

    void Get(const std::string& pattern, Handler handler);
    void Post(const std::string& pattern, Handler handler);
    void Put(const std::string& pattern, Handler handler);
    void Delete(const std::string& pattern, Handler handler);

    // The address clients reach this listener on ("http://127.0.0.1:8750"), for links in answers.
    std::string BaseUrl() const { return baseUrl_; }

    static void Reply(httplib::Response& response, const nlohmann::json& body, int status = 200);
    // The bearer token of the Authorization header, or empty.
    static std::string BearerToken(const httplib::Request& request);
    // "address:port" of the peer, for logs and per-address limits.
    static std::string Peer(const httplib::Request& request);

private:
    Handler Wrap(Handler handler);

    httplib::Server server_;
    std::thread thread_;
    std::string baseUrl_;
    bool running_ = false;
    int listenSocket_ = -1;
};

}  // namespace server
