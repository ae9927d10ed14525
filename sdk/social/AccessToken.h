#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sdk::social {

// The current login: the token the other services accept, whose account it is, what it may read and
// until when.
struct AccessToken {
    std::string tokenString;
    std::string userId;
    std::vector<std::string> permissions;
    std::chrono::system_clock::time_point expirationTime;
};

}  // namespace sdk::social
