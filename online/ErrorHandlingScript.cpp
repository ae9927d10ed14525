#include "online/ErrorHandlingScript.h"

#include <algorithm>
#include <cmath>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"
#include "menus/BackKey.h"
#include "menus/LoadingRotator.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "online/RoomConnection.h"
#include "quiz/MultiPlayerGameController.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

std::string ConnectionFailureText(sdk::room::DisconnectCause cause) {
    // A server that closes the connection itself is stopping; anything else broke on the way.
    return cause == sdk::room::DisconnectCause::ClosedByServer ? "The game server stopped."
                                                               : "Connection to the game server lost.";
}

void ShowConnectionFailure(engine::App& app, engine::Object* connectionFailedPanel, engine::Text* failureText,
                           const std::string& message) {
    for (engine::Object* canvas : app.GetSceneManager().FindGameObjectsWithTag("Canvas")) {
        canvas->SetActive(false);
    }
    if (failureText != nullptr) {
        failureText->text = message;
    }
    if (connectionFailedPanel != nullptr) {
        connectionFailedPanel->SetActive(true);
    }
}

namespace {

NetworkManagerDuringQuiz::Shared& DuelState(engine::App& app) {
    return app.Statics<NetworkManagerDuringQuiz::Shared>();
}

// A duel's quiz may run on a local canvas (its opponent gone before the scene came): every quiz stops.
void StopEveryQuiz(engine::App& app) {
    for (auto* quiz : app.GetSceneManager().FindObjectsOfType<MultiPlayerGameController>()) {
        quiz->GetObject().SetActive(false);
    }
}

}  // namespace

// Listening from the scene's building on: the room's news of the first frame comes before any Start.
void ErrorHandlingScript::Awake() {
    engine::App& app = GetApp();
    GameStartedFlag = false;
    failed_ = false;
    Listen();
    // A quiz after an online search that found nobody is no duel, nor is one outside a room.
    auto* client = app.FindService<sdk::room::RoomClient>();
    duel_ = DuelState(app).MultiPlayerActivate &&
            app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution != 1 &&
            client != nullptr && client->InRoom();
    startedAt_ = app.GetTime().Now();
    if (ForfeitResultsButton != nullptr) {
        ForfeitResultsButton->SetActive(false);
    }
    if (DuelWaitPanel != nullptr) {
        DuelWaitPanel->SetActive(false);
    }
}

bool ErrorHandlingScript::DuelWatched() const {
    return duel_ && !failed_ && !DuelState(GetApp()).duelOver;
}

void ErrorHandlingScript::Update() {
    engine::App& app = GetApp();
    const auto& duel = DuelState(app);
    if (app.GetSceneManager().FindWithTag("Canvas") != nullptr) {
        GameStartedFlag = true;
    } else if (GameStartedFlag && duel.duelOver) {
        // The opponent left with the shared canvas after this device's last question: the results follow.
        app.GetSceneManager().LoadScene("Result");
    } else if (GameStartedFlag && duel_) {
        if (!failed_) {
            EndDuel(kOpponentLeft);
        }
    } else if (GameStartedFlag && ConnectionFailedPanel != nullptr) {
        ConnectionFailedPanel->SetActive(true);
    }

    if (held_ && DuelWaitText != nullptr) {
        const double left = std::max(0.0, holdUntil_ - app.GetTime().Now());
        DuelWaitText->text =
            (selfAway_ ? kReconnecting : kOpponentAway) + std::to_string(static_cast<int>(std::ceil(left)));
    }
    if (DuelWatched() && !held_) {
        auto* client = app.FindService<sdk::room::RoomClient>();
        const bool rejoining = client != nullptr && client->State() == sdk::room::ConnectionState::Rejoining;
        if (!rejoining && RoomPlayerCount(app) < 2) {
            EndDuel(kOpponentLeft);
        } else if (!duel.duelPlaying && app.GetTime().Now() - startedAt_ >= DuelStartSeconds) {
            EndDuel(rejoining ? ConnectionFailureText(sdk::room::DisconnectCause::ConnectionLost)
                              : kOpponentNeverCame);
        }
    }

    const bool panelShown = ConnectionFailedPanel != nullptr && ConnectionFailedPanel->ActiveInHierarchy();
    if (BackKeyPressed(app) && (panelShown || app.Statics<LoadingRotator::Shared>().GameSettingUpFlag)) {
        DisconnectFromRoomService(app);
        DuelState(app).MultiPlayerActivate = false;
        app.GetSceneManager().LoadScene("MainMenu");
    }
}

void ErrorHandlingScript::OnPlayerLeftRoom(const sdk::room::Player&) {
    if (DuelWatched()) {
        EndDuel(kOpponentLeft);
    } else {
        Release();  // the end of the duel waited for the player who is now gone
    }
}

void ErrorHandlingScript::OnPlayerAway(const sdk::room::Player&, int secondsLeft) {
    Hold(false, secondsLeft);
}

void ErrorHandlingScript::OnPlayerBack(const sdk::room::Player&) {
    Release();
}

void ErrorHandlingScript::OnRejoining(double secondsLeft) {
    Hold(true, secondsLeft);
}

void ErrorHandlingScript::OnRejoinedRoom() {
    DuelState(GetApp()).rejoins += 1;
    Release();
}

// Only a duel under way holds: its start has its own bound. A device whose last question has closed holds
// too, while it waits for the other device's last score.
void ErrorHandlingScript::Hold(bool self, double seconds) {
    engine::App& app = GetApp();
    if (!duel_ || failed_ || !DuelState(app).duelPlaying) {
        return;
    }
    held_ = true;
    selfAway_ = self;
    holdUntil_ = app.GetTime().Now() + seconds;
    DuelState(app).duelPaused = true;
    if (DuelWaitPanel != nullptr) {
        DuelWaitPanel->SetActive(true);
    }
}

void ErrorHandlingScript::Release() {
    if (!held_) {
        return;
    }
    engine::App& app = GetApp();
    held_ = false;
    DuelState(app).duelPaused = false;
    if (DuelWaitPanel != nullptr) {
        DuelWaitPanel->SetActive(false);
    }
}

void ErrorHandlingScript::EndDuel(const std::string& text) {
    engine::App& app = GetApp();
    Release();
    failed_ = true;
    const bool forfeit = DuelState(app).duelPlaying;
    app.Statics<MultiPlayerGameController::Shared>().WonByForfeit = forfeit;
    StopEveryQuiz(app);
    ShowConnectionFailure(app, ConnectionFailedPanel, ConnectionFailedText, text);
    if (ForfeitResultsButton != nullptr) {
        ForfeitResultsButton->SetActive(forfeit);
    }
}

// A device whose own connection is gone during a duel under way loses it by forfeit; a server that stops
// ends the duel for both with no winner.
void ErrorHandlingScript::OnConnectionLost(sdk::room::DisconnectCause cause) {
    engine::App& app = GetApp();
    if (duel_ && DuelState(app).duelOver) {
        app.GetSceneManager().LoadScene("Result");
        return;
    }
    const bool forfeit =
        DuelWatched() && DuelState(app).duelPlaying && cause != sdk::room::DisconnectCause::ClosedByServer;
    Release();
    failed_ = true;
    if (duel_) {
        StopEveryQuiz(app);
    }
    app.Statics<MultiPlayerGameController::Shared>().LostByForfeit = forfeit;
    ShowConnectionFailure(app, ConnectionFailedPanel, ConnectionFailedText, ConnectionFailureText(cause));
    if (ForfeitResultsButton != nullptr) {
        ForfeitResultsButton->SetActive(forfeit);
    }
}

void ErrorHandlingScript::BackToMainMenuClick() {
    DisconnectFromRoomService(GetApp());
    if (audio != nullptr) {
        audio->PlayOneShot(BriefCaseSound);
    }
    GetApp().GetSceneManager().LoadScene("MainMenu");
}

void ErrorHandlingScript::ForfeitResultsClick() {
    if (audio != nullptr) {
        audio->PlayOneShot(BriefCaseSound);
    }
    GetApp().GetSceneManager().LoadScene("Result");
}

}  // namespace tallyra
