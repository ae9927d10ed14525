#pragma once

#include <memory>
#include <string>

#include "online/ConnectionLossWatch.h"

namespace engine {
class App;
class AudioClip;
class AudioSource;
class Object;
class Text;
}  // namespace engine

namespace tallyra {

// The quiz scene's failure watch: a quiz canvas that was seen and has gone, or a lost connection to the room
// service, shows the connection-failure panel.
//
// In a live duel it also watches the opponent, from the scene's start to the duel's last question: an
// opponent who leaves the room (or has already gone), or a duel whose first question has not come within
// DuelStartSeconds, ends the quiz on the panel, saying what happened. An opponent who leaves once the duel is
// under way leaves the local player the winner by forfeit, and the panel offers that result; a device whose
// own connection could not be brought back loses by forfeit. While a player's broken connection is being
// brought back (the room keeps its seat), the duel holds on both devices and the wait panel counts down the
// seconds left. Escape leaves from the set-up and from the panel.
class ErrorHandlingScript : public ConnectionLossWatch {
public:
    static constexpr const char* kOpponentLeft = "Your opponent left.";
    static constexpr const char* kOpponentNeverCame = "Your opponent could not join the game.";
    static constexpr const char* kOpponentAway = "Waiting for your opponent... ";
    static constexpr const char* kReconnecting = "Reconnecting... ";

    void Awake() override;
    void Update() override;

    // The room service could not be reached or the connection dropped: every quiz canvas is hidden.
    void OnConnectionLost(sdk::room::DisconnectCause cause) override;
    void OnPlayerLeftRoom(const sdk::room::Player& player) override;
    void OnPlayerAway(const sdk::room::Player& player, int secondsLeft) override;
    void OnPlayerBack(const sdk::room::Player& player) override;
    void OnRejoining(double secondsLeft) override;
    void OnRejoinedRoom() override;

    // Disconnects, then back to the main menu.
    void BackToMainMenuClick();
    // After the opponent left a duel under way: the results screen, won by forfeit.
    void ForfeitResultsClick();

    engine::Object* ConnectionFailedPanel = nullptr;
    engine::Text* ConnectionFailedText = nullptr;
    // Shown on the panel only when the duel ended by forfeit.
    engine::Object* ForfeitResultsButton = nullptr;
    // Over the held duel: who is awaited, and the seconds left.
    engine::Object* DuelWaitPanel = nullptr;
    engine::Text* DuelWaitText = nullptr;
    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    // A quiz canvas has been seen since the scene started.
    bool GameStartedFlag = false;
    // Engine seconds from the scene's start by which a duel shows its first question.
    double DuelStartSeconds = 10;

private:
    // Ends the duel on the panel; once only.
    void EndDuel(const std::string& text);
    bool DuelWatched() const;
    // The duel holds for that many seconds at most: this device's seat is being taken back (self), or the
    // opponent's waits.
    void Hold(bool self, double seconds);
    void Release();

    bool duel_ = false;
    double startedAt_ = 0;
    bool failed_ = false;
    bool held_ = false;
    bool selfAway_ = false;
    double holdUntil_ = 0;
};

// What the failure panel says when the connection to the room service ended for that cause.
std::string ConnectionFailureText(sdk::room::DisconnectCause cause);

// Hides every object tagged "Canvas" and shows the panel with the text (when it has one): what a lost
// connection does in the quiz scene.
void ShowConnectionFailure(engine::App& app, engine::Object* connectionFailedPanel, engine::Text* failureText,
                           const std::string& message);

}  // namespace tallyra
