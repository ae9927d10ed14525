#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace server {

// A refusal of one request: the HTTP status, a short code ("InvalidField"), a message for people, and
// optional details (a field name to the texts that explain it, in order). Thrown by handlers; HttpService
// turns it into the JSON error answer.
class HttpError : public std::runtime_error {
public:
    using Details = std::vector<std::pair<std::string, std::vector<std::string>>>;

    HttpError(int status, std::string code, std::string message, Details details = {})
        : std::runtime_error(message),
          status_(status),
          code_(std::move(code)),
          message_(std::move(message)),
          details_(std::move(details)) {}

    int Status() const { return status_; }
    const std::string& Code() const { return code_; }
    const std::string& Message() const { return message_; }
    const Details& GetDetails() const { return details_; }
    // For 429: when the client may try again.
    int RetryAfterSeconds() const { return retryAfter_; }
    HttpError& WithRetryAfter(int seconds) {
        retryAfter_ = seconds;
        return *this;
    }

    // The refusals every route shares.
    static HttpError BadField(const std::string& field, const std::string& why) {
        return HttpError(400, "InvalidField", field + " " + why, {{field, {why}}});
    }
    static HttpError Unauthorized(const std::string& message) {
        return HttpError(401, "Unauthorized", message);
    }
    static HttpError Forbidden(const std::string& message) { return HttpError(403, "Forbidden", message); }
    static HttpError NotFound(const std::string& message) { return HttpError(404, "NotFound", message); }

private:
    int status_;
    std::string code_;
    std::string message_;
    Details details_;
    int retryAfter_ = 0;
};

}  // namespace server
