#pragma once

#include "engine/ComponentRef.h"
#include "sdk/social/LoginDialog.h"
#include "sdk/social/LoginDialogView.h"

namespace engine {
class App;
}

namespace sdk::social {

// The login dialog as an in-game modal: a canvas above every other one, kept across scene loads, an
// overlay whose full-screen backdrop covers the screen below; Escape cancels it. Its elements are named for
// tests and scripts: "SocialLoginDialog" (the root), "SocialLoginTitle", "SocialLoginNameField",
// "SocialLoginEmailField", "SocialLoginPasswordField" (masked), "SocialLoginStatus",
// "SocialLoginSubmitButton", "SocialLoginSwitchButton", "SocialLoginCancelButton".
class InGameLoginDialog : public LoginDialog {
public:
    static constexpr int kSortOrder = 10000;

    explicit InGameLoginDialog(engine::App& app) : app_(app) {}

    // A second Open while one is shown answers cancelled at once; the shown one stays.
    void Open(Social& social, std::vector<std::string> permissions,
              std::function<void(const LoginResult&)> done) override;

    bool IsOpen() const { return static_cast<bool>(view_); }

private:
    engine::App& app_;
    engine::ComponentRef<LoginDialogView> view_;
};

}  // namespace sdk::social
