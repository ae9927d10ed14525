#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "sdk/http/HttpWorker.h"
#include "sdk/social/AccessToken.h"
#include "sdk/social/LoginDialog.h"
#include "sdk/social/Results.h"

namespace sdk::social {

// The social network's client: initialise, activate, log in with read permissions (through the login
// dialog), the access token, graph requests, link sharing, logout. Every action runs on the main thread,
// between frames, through the queue given here.
//
// The session is kept on the device like a phone keeps it: the token alone, in the file
// "social-session" of the data folder, readable by its owner only. Init reads it back and asks the server
// whether it still holds, so a later start is logged in before Init's action runs.
class Social {
public:
    static constexpr const char* kSessionFileName = "social-session";

    Social(engine::MainThreadQueue& queue, engine::Log& log, http::Endpoint endpoint,
           std::filesystem::path dataDir);
    ~Social();
    Social(const Social&) = delete;
    Social& operator=(const Social&) = delete;

    void Init(std::function<void()> onInitComplete = nullptr);
    bool IsInitialized() const { return initialized_; }
    // Tells the network the app was opened.
    void ActivateApp();

    // A token is held and has not expired.
    bool IsLoggedIn() const;
    // The device keeps a session that the server could not be asked about (it was unreachable, or failed):
    // neither logged in nor out until CheckKeptSession reaches it.
    bool HasUncheckedSession() const { return unchecked_.has_value(); }
    // Asks the server about the kept session again: it is restored (logged in), ended (forgotten), or still
    // unchecked when the server is not reached. `done` tells whether the player is logged in now.
    void CheckKeptSession(std::function<void(bool restored)> done);
    const std::optional<AccessToken>& CurrentAccessToken() const { return token_; }

    // The dialog LogInWithReadPermissions opens; the game sets its in-game one.
    void SetLoginDialog(std::unique_ptr<LoginDialog> dialog) { dialog_ = std::move(dialog); }
    LoginDialog* GetLoginDialog() const { return dialog_.get(); }
    // Opens the login dialog; `callback` gets the login's result, or a cancelled one.
    void LogInWithReadPermissions(std::vector<std::string> permissions,
                                  std::function<void(const LoginResult&)> callback);

    // The dialog's steps. A good login becomes the current token and is saved on the device.
    void LogInWithPassword(const std::string& email, const std::string& password,
                           std::vector<std::string> permissions,
                           std::function<void(const LoginResult&)> callback);
    void CreateAccount(const std::string& name, const std::string& email, const std::string& password,
                       std::function<void(const Result&)> callback);

    // A graph GET: "/me", "/{id}?fields=email",
    // "/{id}/picture?type=square&height=H&width=W[&redirect=false]".
    void Api(const std::string& query, std::function<void(const GraphResult&)> callback);
    void ShareLink(const std::string& contentUrl, const std::string& contentTitle,
                   const std::string& contentDescription, const std::string& photoUrl,
                   std::function<void(const ShareResult&)> callback);
    // Sets the player's own picture (PNG bytes).
    void SetPicture(std::vector<std::uint8_t> png, std::function<void(const Result&)> callback);
    // Ends the session here and on the server, and forgets the saved one.
    void LogOut();

    std::filesystem::path SessionFile() const { return dataDir_ / kSessionFileName; }

private:
    void SaveSession(const std::string& token);
    std::optional<std::string> LoadSession();
    void ForgetSession();

    engine::Log& log_;
    std::filesystem::path dataDir_;
    http::HttpWorker worker_;
    std::unique_ptr<LoginDialog> dialog_;
    std::optional<AccessToken> token_;
    std::optional<std::string> unchecked_;
    bool initialized_ = false;
    bool initializing_ = false;
    std::vector<std::function<void()>> initWaiters_;
};

}  // namespace sdk::social
