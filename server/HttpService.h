#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "net/room/LogLimiter.h"
#include "server/HttpRequest.h"
#include "server/Service.h"
#include "server/TlsFiles.h"

namespace server {

class HttpFront;

// The body limit of a route that takes JSON.
inline constexpr std::size_t kHttpJsonBodyBytes = 64 * 1024;

// Where a route's handler runs. Workers by default: anything that hashes, draws, writes the store or may take
// long. A route that only reads a bounded amount from the store may run on the reactor thread that read the
// request, which saves two thread hand-overs; it must be safe to run twice, since a busy store hands it to
// the workers to run again.
enum class HttpWork { Workers, Reactor };

struct HttpRouteOptions {
    std::size_t maxBodyBytes = kHttpJsonBodyBytes;
    HttpWork work = HttpWork::Workers;
};

// The HTTP/JSON listener. Routes are registered by the services before Start; a handler answers with
// Reply or throws HttpError, and every refusal becomes one JSON shape:
//   {"error": code, "message": text, "details": {field: [texts]}}
// The front (HttpFront) reads each request within the bounds below, so a handler only ever sees a whole,
// decoded request whose body is within its route's limit; whatever a handler throws answers 500 and the
// server goes on.
class HttpService : public Service {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;

    // The bounds every connection and request is held to.
    struct Limits {
        // From the connection's accept (its TLS handshake included) or a kept-alive connection's first byte
        // to the end of the header.
        std::chrono::milliseconds headerDeadline{10'000};
        // From the end of the header to the end of the body, and for writing one answer.
        std::chrono::milliseconds bodyDeadline{30'000};
        std::chrono::milliseconds writeDeadline{30'000};
        // How long a kept-alive connection may wait for its next request.
        std::chrono::milliseconds keepAliveIdle{30'000};
        std::size_t maxHeaderBytes = 16 * 1024;  // request line and fields together
        std::size_t maxHeaderFields = 100;
        std::size_t maxTargetBytes = 8 * 1024;
        // Bodies of any route; each route has a smaller limit of its own.
        std::size_t maxBodyBytes = 1024 * 1024 + 4096;
        std::size_t maxConnections = 10'000;
        std::size_t maxConnectionsPerAddress = 256;
        // Requests waiting for a worker; past this, requests answer 503 at once.
        std::size_t maxQueuedRequests = 1024;
        // Threads that run handlers (hashing, pictures, the store), and threads that move bytes and answer
        // the quick reads (one a core, up to 8).
        int workers = 16;
        int reactorThreads = DefaultReactorThreads();
        TlsFiles tls;
    };

    static int DefaultReactorThreads();
    // Store connections worth having: one for each thread that may hold one, and one for the command line.
    static int StoreConnections(const Limits& limits) { return limits.workers + limits.reactorThreads + 1; }

    static constexpr std::size_t kJsonBodyBytes = kHttpJsonBodyBytes;

    using Work = HttpWork;
    using RouteOptions = HttpRouteOptions;
    static constexpr int kListenBacklog = 1024;

    explicit HttpService(Limits limits);
    ~HttpService() override;

    std::string_view Name() const override { return "http"; }
    int Start(const std::string& host, int port) override;
    void Stop() override;

    void Get(const std::string& pattern, Handler handler, RouteOptions options = {});
    void Post(const std::string& pattern, Handler handler, RouteOptions options = {});
    void Put(const std::string& pattern, Handler handler, RouteOptions options = {});
    void Delete(const std::string& pattern, Handler handler, RouteOptions options = {});

    // The address clients reach this listener on ("http://127.0.0.1:8750"), for links in answers.
    std::string BaseUrl() const { return baseUrl_; }
    const Limits& GetLimits() const { return limits_; }

    static void Reply(HttpResponse& response, const nlohmann::json& body, int status = 200);
    // The bearer token of the Authorization header, or empty.
    static std::string BearerToken(const HttpRequest& request);
    // "address:port" of the peer, for logs and per-address limits.
    static std::string Peer(const HttpRequest& request);
    // A refusal in the shape every error answer has.
    static HttpResponse Refusal(int status, const std::string& code, const std::string& message);

    // ---- for the front ----

    struct Route {
        std::string method;
        std::regex pattern;
        Handler handler;
        std::size_t maxBodyBytes;
        Work work;
    };
    // The route for the method and decoded path, with the pattern's groups in *matches; null when none.
    const Route* Find(const std::string& method, const std::string& path,
                      std::vector<std::string>* matches) const;
    // Runs the route's handler inside the error boundary: whatever it throws becomes a refusal.
    HttpResponse Run(const Route& route, const HttpRequest& request) const;
    // The same on a reactor thread, where nothing may wait for the store: nothing when the handler would
    // have had to, and must be run on a worker instead.
    std::optional<HttpResponse> RunWithoutWaiting(const Route& route, const HttpRequest& request) const;
    // Logs a warning about what a peer did, unless that address has had enough lines of this kind lately
    // (those are counted and told later in one line). `kind` is a fixed text of ours, `line` already safe.
    void Warn(const std::string& address, std::string_view kind, const std::string& line) const;
    // Tells the lines held back whose window has ended; the front calls it now and then.
    void TellHeldBackWarnings() const;

private:
    void Add(const char* method, const std::string& pattern, Handler handler, RouteOptions options);

    Limits limits_;
    std::vector<Route> routes_;
    mutable net::room::LogLimiter warnings_;
    std::unique_ptr<HttpFront> front_;
    std::string baseUrl_;
};

}  // namespace server
