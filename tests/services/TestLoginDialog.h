#pragma once

// The social login dialog as the test answers it: it writes down each opening with the permissions asked
// for, and logs in with the credentials the test gives (at once when given beforehand), or cancels.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sdk/social/LoginDialog.h"
#include "sdk/social/Social.h"

namespace tallyra::test {

class TestLoginDialog : public sdk::social::LoginDialog {
public:
    struct Credentials {
        std::string email;
        std::string password;
    };

    void Open(sdk::social::Social& social, std::vector<std::string> permissions,
              std::function<void(const sdk::social::LoginResult&)> done) override {
        openings.push_back(permissions);
        social_ = &social;
        permissions_ = std::move(permissions);
        done_ = std::move(done);
        if (answer) {
            LogIn(*answer);
        }
    }

    bool IsOpen() const { return static_cast<bool>(done_); }

    void LogIn(const Credentials& credentials) {
        auto done = std::exchange(done_, nullptr);
        social_->LogInWithPassword(credentials.email, credentials.password, permissions_, std::move(done));
    }
    void Cancel() {
        sdk::social::LoginResult cancelled;
        cancelled.cancelled = true;
        std::exchange(done_, nullptr)(cancelled);
    }

    // Given beforehand, the dialog logs in with these as soon as it opens.
    std::optional<Credentials> answer;
    // The permissions of every opening, in order.
    std::vector<std::vector<std::string>> openings;

private:
    sdk::social::Social* social_ = nullptr;
    std::vector<std::string> permissions_;
    std::function<void(const sdk::social::LoginResult&)> done_;
};

}  // namespace tallyra::test
