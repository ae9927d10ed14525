/*
 * Every request goes through one function that adds the bearer credential, picks the HTTP verb and
 * copies the reply into a plain value. The login helpers build on each other: a backend login
 * first makes a social token for the same e-mail, so the account must have been signed up before.
 * They check the status with EXPECT, so a JSON error reply marks the test as failed and yields an
 * empty string instead of ending the test.
 */
#pragma once

// A plain HTTP client for the server tests: JSON in, status and JSON out, and the sign-up and login steps
// most tests begin with.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/ServerProcess.h"

namespace tallyra::test {

struct Answer {
    // Stays 0 when no reply came, a value no HTTP reply has, so a later status check fails as
    // well.
    int status = 0;
    std::string body;
    // Null unless the content type is exactly application/json; a discarded value if such a body
    // does not parse.
    nlohmann::json json;
    std::string contentType;
    httplib::Headers headers;
};

class Api {
public:
    explicit Api(const ServerProcess& server) : client_(server.Host(), server.HttpPort()) {
        client_.set_read_timeout(std::chrono::seconds(30));
        // Turns off Nagle's algorithm, so a small request is not held back waiting for an earlier
        // packet to be acknowledged.
        client_.set_tcp_nodelay(true);
    }

    Answer Send(const std::string& method, const std::string& path, const std::string& body = "",
                const std::string& token = "", const std::string& contentType = "application/json") {
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        // A method other than the four named is sent as PATCH. GET and DELETE leave out the body
        // and its content type.
        httplib::Result result = method == "GET"      ? client_.Get(path, headers)
                                 : method == "POST"   ? client_.Post(path, headers, body, contentType)
                                 : method == "PUT"    ? client_.Put(path, headers, body, contentType)
                                 : method == "DELETE" ? client_.Delete(path, headers)
                                                      : client_.Patch(path, headers, body, contentType);
        Answer answer;
        if (!result) {
            // Marks the test as failed but does not leave the function by itself; the caller gets
            // the empty answer.
            ADD_FAILURE() << method << " " << path << ": no answer (" << httplib::to_string(result.error())
                          << ")";
            return answer;
        }
        answer.status = result->status;
        answer.body = result->body;
        answer.contentType = result->get_header_value("Content-Type");
        answer.headers = result->headers;
        if (answer.contentType == "application/json") {
            // The false turns parse exceptions off, so a broken body cannot throw out of a test
            // here.
            answer.json = nlohmann::json::parse(answer.body, nullptr, false);
        }
        return answer;
    }
    Answer Post(const std::string& path, const nlohmann::json& body, const std::string& token = "") {
        return Send("POST", path, body.dump(), token);
    }
    Answer Get(const std::string& path, const std::string& token = "") {
        return Send("GET", path, "", token);
    }

    // Signs up and returns the new user id.
    std::string SignUp(const std::string& name, const std::string& email,
                       const std::string& password = "password1") {
        Answer a = Post("/social/accounts", {{"name", name}, {"email", email}, {"password", password}});
        EXPECT_EQ(a.status, 201) << a.body;
        return a.json.value("user_id", "");
    }
    // Logs in and returns the access token.
    std::string LogIn(const std::string& email,
                      const std::vector<std::string>& permissions = {"public_profile", "email"},
                      const std::string& password = "password1") {
        Answer a =
            Post("/social/login", {{"email", email}, {"password", password}, {"permissions", permissions}});
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json.value("access_token", "");
    }
    // A social account logged in to the backend: returns the session ticket.
    std::string Player(const std::string& email, const std::string& title = "TQ1") {
        // The nested LogIn uses the default password, so this suits accounts signed up without one
        // of their own. Each call logs in afresh and so asks for another social token, which
        // matters where tokens or logins are limited.
        Answer a = Post("/backend/login",
                        {{"title_id", title}, {"access_token", LogIn(email)}, {"create_account", true}});
        EXPECT_EQ(a.status, 200) << a.body;
        return a.json.value("session_ticket", "");
    }

private:
    httplib::Client client_;
};

}  // namespace tallyra::test
