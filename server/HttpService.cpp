#include "server/HttpService.h"

#include <spdlog/spdlog.h>
#include <sqlite3.h>

#include <sys/socket.h>

#include <stdexcept>

#include "server/HttpError.h"
#include "server/StorageError.h"

namespace server {

using nlohmann::json;

namespace {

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

std::string StatusText(int status) {
    switch (status) {
        case 400: return "the request could not be read";
        case 413: return "request body is over the limit of " + std::to_string(HttpService::kMaxBodyBytes) + " bytes";
        case 414: return "request address is too long";
        default: return "request refused";
    }
}

std::string StatusCode(int status) {
    switch (status) {
        case 400: return "BadRequest";
        case 404: return "NotFound";
        case 405: return "MethodNotAllowed";
        case 413: return "BodyTooLarge";
        case 414: return "UriTooLong";
        default: return status >= 500 ? "ServerError" : "RequestRefused";
    }
}

}  // namespace

HttpService::HttpService(int threads) {
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server_.set_payload_max_length(kMaxBodyBytes);
    server_.set_read_timeout(10, 0);
    server_.set_write_timeout(10, 0);
    server_.set_keep_alive_max_count(100);
    // Answers are small: without this, Nagle's algorithm and delayed acknowledgements hold each one back
    // by tens of milliseconds.
    server_.set_tcp_nodelay(true);
    // The library listens with a backlog of 5; keep the listening socket so Start can raise it, or a burst
    // of new connections waits a second for the retried handshake.
    server_.set_socket_options([this](int socket) {
        httplib::default_socket_options(socket);
        listenSocket_ = socket;
    });
    // Answers httplib makes on its own (unknown route, body over the limit, a request it cannot parse)
    // get the same JSON shape as the handlers' refusals.
    server_.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& request,
                                                                      httplib::Response& response) {
        if (!response.body.empty()) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        std::string message = response.status == 404
                                  ? "no route " + request.method + " " + request.path
                                  : StatusText(response.status);
        spdlog::warn("refused {} {} from {}: {}", request.method, request.path, Peer(request), response.status);
        response.set_content(ErrorBody(StatusCode(response.status), message).dump(), "application/json");
        return httplib::Server::HandlerResponse::Handled;
    }));
}

HttpService::~HttpService() { Stop(); }

int HttpService::Start(const std::string& host, int port) {
    int bound = port == 0 ? server_.bind_to_any_port(host) : (server_.bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    }
    if (listenSocket_ >= 0) {
        ::listen(listenSocket_, kListenBacklog);
    }
    baseUrl_ = "http://" + host + ":" + std::to_string(bound);
    running_ = true;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    return bound;
}

void HttpService::Stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    server_.stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

HttpService::Handler HttpService::Wrap(Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        try {
            handler(request, response);
        } catch (const HttpError& error) {
            spdlog::warn("refused {} {} from {}: {} {}", request.method, request.path, Peer(request),
                         error.Status(), error.Message());
            if (error.RetryAfterSeconds() > 0) {
                response.set_header("Retry-After", std::to_string(error.RetryAfterSeconds()));
            }
            Reply(response, ErrorBody(error.Code(), error.Message(), error.GetDetails()), error.Status());
        } catch (const StorageError& error) {
            spdlog::error("store failed on {} {}: {}", request.method, request.path, error.what());
            int status = error.Code() == SQLITE_BUSY ? 503 : 500;
            Reply(response, ErrorBody(status == 503 ? "Busy" : "ServerError",
                                      status == 503 ? "the store is busy, try again" : "the store failed"),
                  status);
        } catch (const std::exception& error) {
            spdlog::error("failed on {} {}: {}", request.method, request.path, error.what());
            Reply(response, ErrorBody("ServerError", "the server failed to answer"), 500);
        }
    };
}

void HttpService::Get(const std::string& pattern, Handler handler) { server_.Get(pattern, Wrap(std::move(handler))); }

void HttpService::Post(const std::string& pattern, Handler handler) {
    server_.Post(pattern, Wrap(std::move(handler)));
}

void HttpService::Put(const std::string& pattern, Handler handler) { server_.Put(pattern, Wrap(std::move(handler))); }

void HttpService::Delete(const std::string& pattern, Handler handler) {
    server_.Delete(pattern, Wrap(std::move(handler)));
}

void HttpService::Reply(httplib::Response& response, const json& body, int status) {
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

std::string HttpService::BearerToken(const httplib::Request& request) {
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    return header.size() > prefix.size() && header.compare(0, prefix.size(), prefix) == 0
               ? header.substr(prefix.size())
               : std::string();
}

std::string HttpService::Peer(const httplib::Request& request) {
    return request.remote_addr + ":" + std::to_string(request.remote_port);
}

}  // namespace server
