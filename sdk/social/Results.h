#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/Texture.h"
#include "sdk/social/AccessToken.h"

namespace sdk::social {

// What every social answer carries. An answer is good when `error` is empty and it was not cancelled.
struct Result {
    std::string error;
    // No answer came from the service at all (it is down, or the network is); `error` says what failed.
    bool unreachable = false;
    bool cancelled = false;
    // The answer's JSON members as a text-keyed dictionary (an empty object when there were none).
    nlohmann::json resultDictionary = nlohmann::json::object();
    // The answer as it came, JSON text.
    std::string rawResult;
};

// A login answer: the dictionary holds "user_id", "access_token", "granted_permissions",
// "declined_permissions".
struct LoginResult : Result {
    static constexpr const char* kTypeName = "LoginResult";
    std::optional<AccessToken> accessToken;
};

// A graph answer. For a picture asked without redirect=false, `texture` holds the decoded picture and the
// dictionary is empty; with redirect=false the dictionary holds data.url.
struct GraphResult : Result {
    static constexpr const char* kTypeName = "GraphResult";
    std::shared_ptr<engine::Texture> texture;
};

struct ShareResult : Result {
    static constexpr const char* kTypeName = "ShareResult";
    std::string postId;
};

}  // namespace sdk::social
