#pragma once

// Sits between a device and the real tallyra-server on 127.0.0.1 and writes down every request it passes
// on (method, target with its query, body), so a test can read what the game sent. The server answers,
// except where a test makes the network misbehave: an answer held back for a while, or one that the proxy
// gives in the server's place (a broken body, a failure status).

#include <httplib.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/ServerProcess.h"

namespace tallyra::test {

class RecordingProxy {
public:
    struct Request {
        std::string method;
        std::string target;
        std::string body;
    };

    explicit RecordingProxy(const ServerProcess& server)
        : host_(server.Host()), serverPort_(server.HttpPort()) {
        auto forward = [this](const httplib::Request& request, httplib::Response& response) {
            Forward(request, response);
        };
        proxy_.Get(".*", forward);
        proxy_.Post(".*", forward);
        proxy_.Put(".*", forward);
        proxy_.Delete(".*", forward);
        port_ = proxy_.bind_to_any_port(host_);
        if (port_ <= 0) {
            throw std::runtime_error("the recording proxy cannot listen");
        }
        thread_ = std::thread([this] { proxy_.listen_after_bind(); });
    }
    ~RecordingProxy() {
        proxy_.stop();
        thread_.join();
    }
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    const std::string& Host() const { return host_; }
    int Port() const { return port_; }

    // Requests whose target is `target` (or starts with it, with `prefix`) are answered this way instead.
    void Answer(const std::string& target, int status, const std::string& body,
                const std::string& contentType, bool prefix = false) {
        std::lock_guard lock(mutex_);
        rules_.push_back({target, prefix, 0, status, body, contentType});
    }
    // Answers to those requests come `seconds` late.
    void Delay(const std::string& target, double seconds, bool prefix = false) {
        std::lock_guard lock(mutex_);
        rules_.push_back({target, prefix, seconds, 0, "", ""});
    }

    void ClearRules() {
        std::lock_guard lock(mutex_);
        rules_.clear();
    }

    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // The requests whose target starts with `prefix`.
    std::vector<Request> RequestsTo(const std::string& prefix) const {
        std::vector<Request> found;
        for (auto& request : Requests()) {
            if (request.target.rfind(prefix, 0) == 0) {
                found.push_back(request);
            }
        }
        return found;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    struct Rule {
        std::string target;
        bool prefix;
        double delay;
        int status;
        std::string body;
        std::string contentType;

        bool Matches(const std::string& asked) const {
            return prefix ? asked.rfind(target, 0) == 0 : asked == target;
        }
    };

    void Forward(const httplib::Request& request, httplib::Response& response) {
        std::vector<Rule> rules;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back({request.method, request.target, request.body});
            for (const auto& rule : rules_) {
                if (rule.Matches(request.target)) {
                    rules.push_back(rule);
                }
            }
        }
        for (const auto& rule : rules) {
            if (rule.delay > 0) {
                std::this_thread::sleep_for(std::chrono::duration<double>(rule.delay));
            }
        }
        for (const auto& rule : rules) {
            if (rule.status != 0) {
                response.status = rule.status;
                response.set_content(rule.body, rule.contentType);
                return;
            }
        }
        httplib::Client client(host_, serverPort_);
        client.set_read_timeout(std::chrono::seconds(30));
        httplib::Headers headers;
        if (request.has_header("Authorization")) {
            headers.emplace("Authorization", request.get_header_value("Authorization"));
        }
        const std::string type = request.get_header_value("Content-Type");
        httplib::Result answer =
            request.method == "GET"      ? client.Get(request.target, headers)
            : request.method == "PUT"    ? client.Put(request.target, headers, request.body, type)
            : request.method == "DELETE" ? client.Delete(request.target, headers)
                                         : client.Post(request.target, headers, request.body, type);
        if (!answer) {
            response.status = 502;
            return;
        }
        response.status = answer->status;
        response.set_content(answer->body, answer->get_header_value("Content-Type"));
    }

    std::string host_;
    int serverPort_;
    int port_ = 0;
    httplib::Server proxy_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<Rule> rules_;
};

}  // namespace tallyra::test
