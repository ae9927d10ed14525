#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "sdk/social/Results.h"

namespace engine {
class Button;
class InputField;
class Object;
class Text;
}  // namespace engine

namespace sdk::social {

class Social;

// The in-game login dialog's behaviour, on the root of the dialog's objects (built by InGameLoginDialog):
// log in with e-mail and password, or switch to creating an account (name, e-mail, password) which then
// logs in. While a request is out the buttons wait; a refusal shows the server's message and lets the
// player try again. Cancel, or the dialog's end for any other reason (its object destroyed), answers a
// cancelled result. `done` runs exactly once. The form's first field has the keyboard when it shows; Tab
// moves between the fields and buttons, and Return in a field submits.
class LoginDialogView : public engine::Component {
public:
    enum class Mode { LogIn, CreateAccount };

    // Wired by InGameLoginDialog.
    engine::Text* title = nullptr;
    engine::Text* status = nullptr;
    engine::InputField* nameField = nullptr;
    engine::InputField* emailField = nullptr;
    engine::InputField* passwordField = nullptr;
    engine::Button* submitButton = nullptr;
    engine::Button* switchButton = nullptr;
    engine::Button* cancelButton = nullptr;

    void Bind(Social& social, std::vector<std::string> permissions,
              std::function<void(const LoginResult&)> done);

    void SubmitClicked();
    void SwitchModeClicked();
    void CancelClicked();

    Mode GetMode() const { return mode_; }
    void OnDestroy() override;

private:
    void ShowMode();
    void SetBusy(bool busy, const std::string& message);
    // A request failed: the player reads why in plain words and may try again; the log keeps the details.
    void Refused(const Result& result);
    void LogIn();
    void Finish(const LoginResult& result);

    Social* social_ = nullptr;
    std::vector<std::string> permissions_;
    std::function<void(const LoginResult&)> done_;
    Mode mode_ = Mode::LogIn;
    bool busy_ = false;
};

}  // namespace sdk::social
