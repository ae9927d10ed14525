#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// One HTTP request as the route handlers see it, already checked by the front: the path and the query are
// percent-decoded, well-formed UTF-8 and free of NUL, and the body is within its route's limit.
struct HttpRequest {
    std::string method;                                        // "GET", "POST", ...
    std::string path;                                          // decoded, without the query
    std::vector<std::pair<std::string, std::string>> params;   // decoded query, in order
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    // The route pattern's whole match and its groups.
    std::vector<std::string> matches;
    std::string remoteAddress;
    int remotePort = 0;

    bool HasParam(std::string_view name) const {
        for (const auto& [key, value] : params) {
            if (key == name) {
                return true;
            }
        }
        return false;
    }
    // The first value of the query parameter, or empty.
    std::string Param(std::string_view name) const {
        for (const auto& [key, value] : params) {
            if (key == name) {
                return value;
            }
        }
        return {};
    }
    // The first value of the header (name in lower case), or empty.
    std::string Header(std::string_view lowerCaseName) const {
        for (const auto& [key, value] : headers) {
            if (key == lowerCaseName) {
                return value;
            }
        }
        return {};
    }
};

// What a handler answers: a status, a body of a type, and any further headers.
struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers;

    void SetContent(std::string content, std::string type) {
        body = std::move(content);
        contentType = std::move(type);
    }
    void SetHeader(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
    }
};

}  // namespace server
