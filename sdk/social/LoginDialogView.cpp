/*
 * Runs a login form through its requests and gives the caller one outcome. Bind keeps the caller's
 * callback and wires the controls; a press then goes through SubmitClicked to LogIn, by way of
 * CreateAccount in the other mode, and a good answer ends in Finish. The flag busy_ stands between
 * clicks and requests: it goes up with a request and comes down in Refused. A non-empty done_
 * means an outcome is still owed, so whichever of Finish and OnDestroy runs first empties it and
 * the other does nothing.
 */
#include "sdk/social/LoginDialogView.h"

#include "engine/App.h"
#include "engine/ComponentRef.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "sdk/social/Social.h"

namespace sdk::social {

namespace {

constexpr const char* kUnreachable = "Can't reach the game server. Check your connection and try again.";
constexpr const char* kNoReason = "The game server could not do that just now. Try again later.";

// What the player reads of a failed request. A refusal carries the server's message, written for players
// ("Wrong e-mail or password"), shown without the "HTTP 401: " in front, as a sentence; anything else gets
// a plain sentence of ours. The details are the log's.
std::string Readable(const Result& result) {
    // Tested first because the error then holds the transport's own text, which is no sentence for
    // a player.
    if (result.unreachable) {
        return kUnreachable;
    }
    const std::string& error = result.error;
    const auto colon = error.find(": ");
    // "HTTP 401: wrong password" has its colon at 8, so the text starts at 10 and reads "Wrong
    // password". A bare "HTTP 500" has no ": " and gets the plain sentence. The size test keeps
    // text[0] below on a real character.
    if (error.rfind("HTTP ", 0) != 0 || colon == std::string::npos || colon + 2 >= error.size()) {
        return kNoReason;
    }
    std::string text = error.substr(colon + 2);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a byte of a non-ASCII letter can be.
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

void LoginDialogView::Bind(Social& social, std::vector<std::string> permissions,
                           std::function<void(const LoginResult&)> done) {
    // Only the address is kept, so the Social must outlive this view. The title, fields and
    // buttons must be wired before this call, as they are used unchecked.
    social_ = &social;
    permissions_ = std::move(permissions);
    done_ = std::move(done);
    submitButton->onClick = [this] { SubmitClicked(); };
    switchButton->onClick = [this] { SwitchModeClicked(); };
    cancelButton->onClick = [this] { CancelClicked(); };
    // Return in any field is the submit button's press.
    for (engine::InputField* field : {nameField, emailField, passwordField}) {
        field->onSubmit = [this](const std::string&) { SubmitClicked(); };
    }
    ShowMode();
}

void LoginDialogView::ShowMode() {
    const bool create = mode_ == Mode::CreateAccount;
    title->text = create ? "Create account" : "Log in";
    nameField->GetObject().SetActive(create);
    if (auto* label = submitButton->Label()) {
        label->text = create ? "Create account" : "Log in";
    }
    if (auto* label = switchButton->Label()) {
        label->text = create ? "I have an account" : "Create an account";
    }
    status->text.clear();
    // The keyboard goes to the form's first field, as a desktop's dialog gives it.
    (create ? nameField : emailField)->Focus();
}

void LoginDialogView::SetBusy(bool busy, const std::string& message) {
    // The cancel button is left alone, so the player can still leave while a request is out.
    busy_ = busy;
    submitButton->interactable = !busy;
    switchButton->interactable = !busy;
    status->text = message;
}

void LoginDialogView::Refused(const Result& result) {
    GetApp().GetLog().Warning("The login dialog's request failed: " + result.error);
    SetBusy(false, Readable(result));
}

void LoginDialogView::SubmitClicked() {
    // Disabling the button is not enough: Return in a field calls this directly, and would send a
    // second request.
    if (busy_ || !social_) {
        return;
    }
    if (emailField->GetText().empty() || passwordField->GetText().empty() ||
        (mode_ == Mode::CreateAccount && nameField->GetText().empty())) {
        status->text = mode_ == Mode::CreateAccount ? "Enter a name, an e-mail and a password"
                                                    : "Enter your e-mail and password";
        return;
    }
    if (mode_ == Mode::LogIn) {
        LogIn();
        return;
    }
    SetBusy(true, "Creating the account...");
    // The answer may come after the dialog is gone, so the callback holds a reference it can test
    // instead of a bare `this`.
    engine::ComponentRef<LoginDialogView> self(*this);
    social_->CreateAccount(nameField->GetText(), emailField->GetText(), passwordField->GetText(),
                           [self](const Result& result) {
                               if (!self) {
                                   return;
                               }
                               if (!result.error.empty()) {
                                   self->Refused(result);
                                   return;
                               }
                               // The form stays busy between the two requests; only the status
                               // text changes.
                               self->LogIn();
                           });
}

void LoginDialogView::LogIn() {
    SetBusy(true, "Logging in...");
    engine::ComponentRef<LoginDialogView> self(*this);
    social_->LogInWithPassword(emailField->GetText(), passwordField->GetText(), permissions_,
                               [self](const LoginResult& result) {
                                   if (!self) {
                                       return;
                                   }
                                   if (!result.error.empty()) {
                                       self->Refused(result);
                                       return;
                                   }
                                   self->Finish(result);
                               });
}

void LoginDialogView::SwitchModeClicked() {
    if (busy_) {
        return;
    }
    mode_ = mode_ == Mode::LogIn ? Mode::CreateAccount : Mode::LogIn;
    ShowMode();
}

void LoginDialogView::CancelClicked() {
    LoginResult result;
    result.cancelled = true;
    Finish(result);
}

void LoginDialogView::Finish(const LoginResult& result) {
    if (!done_) {
        return;
    }
    // The password leaves the screen with the dialog.
    passwordField->SetTextWithoutNotify("");
    // Emptied before Destroy, so that OnDestroy finds nothing left to answer. The local copy is
    // called last because the callback must not depend on a view that is being destroyed.
    auto done = std::move(done_);
    done_ = nullptr;
    GetObject().Destroy();
    done(result);
}

void LoginDialogView::OnDestroy() {
    if (done_) {
        auto done = std::move(done_);
        done_ = nullptr;
        LoginResult result;
        result.cancelled = true;
        done(result);
    }
}

}  // namespace sdk::social
