#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Sequence.h"
#include "menus/MonoSingleton.h"
#include "sdk/backend/BackendTypes.h"
#include "sdk/social/Results.h"

namespace engine {
class Sprite;
class Text;
class Texture;
}  // namespace engine

namespace sdk::backend {
class BackendClient;
}
namespace sdk::social {
class Social;
}

namespace tallyra {

// The account manager: the one object, "TallyraManager", that lives for the whole run. Screens read the
// player's service state and the look settings from it and log analytics events through it; every call to
// the social network, the game backend and analytics goes through it.
//
// The start-up, the flags and the analytics call are in this file's .cpp; the social side (login, graph
// queries, sharing, logout) and the backend side (login, display name, statistic, leaderboards) are in the
// files beside it. Every operation runs on the main thread; answers arrive later, between frames, through
// the actions given. An absent action is skipped.
class FacebookAndPlayFabManager : public MonoSingleton<FacebookAndPlayFabManager> {
public:
    static constexpr const char* kClassName = "FacebookAndPlayFabManager";
    static constexpr int PictureWidth = 140;
    static constexpr int PictureHeight = 140;

    // The login result is absent (null) when an existing login was taken over silently.
    using LoginAction = std::function<void(const sdk::social::LoginResult*)>;
    using GraphAction = std::function<void(const sdk::social::GraphResult&)>;
    using ShareAction = std::function<void(const sdk::social::ShareResult&)>;
    using TextureAction = std::function<void(std::shared_ptr<engine::Texture>)>;
    using StatAction = std::function<void(const sdk::backend::UpdateStatisticsResult&)>;
    using LeaderboardAction = std::function<void(const sdk::backend::LeaderboardResult&)>;
    using RankAction = std::function<void(const sdk::backend::PlayerRankResult&)>;

    void Awake() override;
    void Start() override;
    void Update() override;

    // The social SDK's own logged-in state (not IsLoggedOnFacebook).
    bool CheckLogIn() const;
    // The first call after the main menu starts only takes over a login the device kept; later calls open
    // the login dialog when there is none.
    void LogOnFacebook(LoginAction success = nullptr, LoginAction error = nullptr);
    void GetFacebookUserName(const std::string& userId, GraphAction success = nullptr,
                             GraphAction error = nullptr);
    void GetFacebookUserEmail(const std::string& userId, GraphAction success = nullptr,
                              GraphAction error = nullptr);
    // A square picture; the answer carries its texture.
    void GetFacebookUserPicture(const std::string& userId, int width, int height,
                                GraphAction success = nullptr, GraphAction error = nullptr);
    // A square picture's address, in member "url" of member "data".
    void GetFacebookUserPictureFromUrl(const std::string& userId, int width, int height,
                                       GraphAction success = nullptr, GraphAction error = nullptr);
    // Downloads the picture that a GetFacebookUserPictureFromUrl answer names.
    engine::Sequence GetTextureFromGraphResult(sdk::social::GraphResult result, TextureAction callback);
    void LogOutFacebook();
    // Posts one value of a statistic. Without a backend login only an error is logged.
    void UpdateStat(const std::string& statisticName, std::int32_t value, StatAction success = nullptr);
    // One page of the global board, or of the player's friends.
    void GetLeaderboard(const std::string& statisticName, bool friendsOnly, int maxResultsCount,
                        LeaderboardAction success, int startPosition);
    // The player's own place on the global board and on the friends board.
    void GetPlayerRank(const std::string& statisticName, RankAction success);
    void ShareOnFacebook(ShareAction success = nullptr, ShareAction error = nullptr);
    // Opens the game's page in the app store.
    void RateUS();

    // Logs one select-content event: `message` is the event's label, `id` its number as decimal text.
    void FirebaseSelectEvent(const std::string& message, const std::string& id);

    const std::string& PlayFabTitleId() const { return _playFabTitleId; }

    // Service values, written only by the manager's own operations; false or empty until then.
    std::string PlayFabUserId;
    bool IsLoggedOnPlayFab = false;
    bool IsLoggedOnFacebook = false;
    std::string FacebookUserId;
    std::string FacebookUserName;
    std::string FacebookUserEmailId;
    std::shared_ptr<engine::Sprite> FacebookUserPictureSprite;

    // Settings, given to the object by the scene and never written by the code.
    std::string _playFabTitleId;
    std::string _contentUrl;
    std::string _contentTitle;
    std::string _contentDescription;
    std::string _pictureUrl;
    // The game's page in the app store, opened by RateUS.
    std::string _storeUrl;

    // Open the leaderboard, or share the link, as soon as a login has completed (the own picture arrived).
    bool leaderboardflag = false;
    bool shareflag = false;
    // The silent first login check since the main menu started has been made.
    bool fbLoginCheck = false;

    // Look settings, given in the scene and never written by the code. Themed screens copy a picture onto
    // each button and a template label's colour onto each button text when they start.
    std::shared_ptr<engine::Sprite> genericTitleButtonImage;
    engine::Text* genericTitleButtonText = nullptr;
    std::shared_ptr<engine::Sprite> genericButtonImage;
    engine::Text* genericButtonText = nullptr;
    std::shared_ptr<engine::Sprite> genericRateUsButtonImage;
    std::shared_ptr<engine::Sprite> genericAboutUsButtonImage;
    std::shared_ptr<engine::Sprite> genericLeaderboardButtonImage;
    std::shared_ptr<engine::Sprite> genericSettingsButtonImage;
    std::shared_ptr<engine::Sprite> genericTimerButtonImage;
    std::shared_ptr<engine::Sprite> genericLoadingImage;

    // A setting: allows the main menu to hide its game-mode button.
    bool hideGameModes = false;
    // Set by the main menu when it has hidden that button.
    bool modesHidden = false;

    // Read permissions asked for at login.
    std::vector<std::string> _permissions{"public_profile", "email"};

    // A kept login the server could not confirm at the start is asked about again after this long, then
    // twice as long each time, up to the last.
    static constexpr double kFirstKeptLoginRetrySeconds = 1;
    static constexpr double kLastKeptLoginRetrySeconds = 60;

private:
    // Opens the login dialog.
    void AskForLogin(LoginAction success, LoginAction error);
    void TakeOverKeptLogin(LoginAction success);
    // Asks about the unconfirmed kept login in the background until the server answers; `success` runs
    // once it is taken over.
    void RetryKeptLogin(LoginAction success);
    engine::Sequence KeptLoginRetries();
    void SetLoggedInfo();
    void LogOnPlayFab();
    void PlayFabLoginSuccessCallback(const sdk::backend::LoginResult& result);
    void UpdatePlayFabDisplayUserName();
    // The own picture arrived after a backend login: keep it, then serve the pending flags.
    void OwnPictureArrived(const sdk::social::GraphResult& result);
    void ServeLeaderboardFlag();
    void PlayFabErrorCallback(const sdk::backend::BackendError* error);

    // Accepts a social answer without an error that was not cancelled; otherwise logs why and refuses it.
    template <class R>
    bool ValidateResult(const R& result);
    // Whom a graph query is about: the logged-in player ("me", only the manager's own queries use it) or a
    // user named by a numeric id that came from elsewhere.
    enum class About { Own, Id };
    // One graph GET about `userId` (a numeric id; anything else is refused unless the query is About::Own).
    // `judge` turns an answer that lacks what its reader needs into an error; an accepted answer goes to
    // `accepted`, then to `success` (or the other way round without `acceptedFirst`).
    void Graph(About about, const std::string& userId, const std::string& query,
               std::function<void(sdk::social::GraphResult&)> judge,
               std::function<void(const sdk::social::GraphResult&)> accepted, bool acceptedFirst,
               GraphAction success, GraphAction error);
    void UserName(About about, const std::string& userId, GraphAction success, GraphAction error);
    void UserEmail(About about, const std::string& userId, GraphAction success, GraphAction error);
    void UserPicture(About about, const std::string& userId, int width, int height, GraphAction success,
                     GraphAction error);

    sdk::social::Social& Social();
    sdk::backend::BackendClient& Backend();

    // The own picture came while the leaderboard flag was set but the main menu was not the current scene;
    // the flag is served once the menu is current again.
    bool leaderboardWaitsForMenu_ = false;
    bool retryingKeptLogin_ = false;
    LoginAction keptLoginSuccess_;
    // The server's answer to the background retry's latest question: whether the kept login is back.
    std::optional<bool> keptLoginAnswer_;
};

}  // namespace tallyra
