#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sdk/http/HttpWorker.h"

namespace sdk::http {

// A refusal as tallyra-server words it: {"error": code, "message": text, "details": {field: [texts]}}, or
// a transport failure (status 0, code "Unreachable").
struct ServiceError {
    int status = 0;
    std::string code;
    std::string message;
    // Field to explanations, in the order the server gave them.
    std::vector<std::pair<std::string, std::vector<std::string>>> details;

    static ServiceError FromAnswer(const Answer& answer);
};

}  // namespace sdk::http
