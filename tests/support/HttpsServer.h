#pragma once

// An https server on 127.0.0.1 (cpp-httplib) that shows a test certificate and answers GET /hello with
// "hello", for the clients' certificate checks. It stops when the object goes.

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/TestCertificate.h"

namespace tallyra::test {

class HttpsServer {
public:
    explicit HttpsServer(const TestCertificate& certificate)
        : server_(certificate.Certificate().c_str(), certificate.Key().c_str()) {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (!server_.is_valid() || port_ <= 0) {
            throw std::runtime_error("cannot start the https server");
        }
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {  // stop() before the loop runs would not stop it
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~HttpsServer() {
        server_.stop();
        thread_.join();
    }
    HttpsServer(const HttpsServer&) = delete;
    HttpsServer& operator=(const HttpsServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& host, const std::string& path) const {
        return "https://" + host + ":" + std::to_string(port_) + path;
    }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace tallyra::test
