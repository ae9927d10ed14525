#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sdk/social/Results.h"

namespace sdk::social {

class Social;

// What shows the login to the player. Social::LogInWithReadPermissions opens it; the dialog logs in (or
// creates the account and logs in) through the Social it is given and hands the outcome to `done` exactly
// once: the login's result, or a result with `cancelled` set when the player closes it.
class LoginDialog {
public:
    virtual ~LoginDialog() = default;
    virtual void Open(Social& social, std::vector<std::string> permissions,
                      std::function<void(const LoginResult&)> done) = 0;
};

}  // namespace sdk::social
