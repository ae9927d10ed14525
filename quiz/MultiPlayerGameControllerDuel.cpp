// The duel side of the quiz: the set-up on the first frame and the remote calls that keep two devices on
// the same question. The calls travel through the room service from the shared quiz canvas.
#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/ui/Text.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "quiz/MultiPlayerGameController.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

void MultiPlayerGameController::DuelSetUp() {
    engine::App& app = GetApp();
    if (Player2Panel != nullptr) {
        Player2Panel->SetActive(true);
    }
    // Each device sends its own order; both keep the order the server relays last.
    // SynchonizeRandomIndexes(RandomIndexes) to all, buffered via the server.
    SendScoreToOthers();

    if (Player2NameContaniner != nullptr) {
        Player2NameContaniner->SetActive(true);
    }
    const std::string placeholder = "Guest" + std::to_string(app.GetRandom().Range(100, 999));
    if (Player2NameText != nullptr) {
        Player2NameText->text = placeholder;
    }
    Results().Player2Name = placeholder;

    switch (app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution) {
        case 1:
            if (FPlay != nullptr) {
                FPlay->FirebaseSelectEvent("During quiz with Multiplayer player count == 1", "13");
            }
            app.GetLog().Info("During quiz with Multiplayer player count == 1");
            app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
            break;
        case 2:
            if (FPlay != nullptr) {
                FPlay->FirebaseSelectEvent("During quiz with Multiplayer player count == 2", "14");
            }
            app.GetLog().Info("During quiz with Multiplayer player count == 2");
            break;
        case 0:
            if (FPlay != nullptr) {
                FPlay->FirebaseSelectEvent("During quiz with Multiplayer player count == 0", "15");
            }
            app.GetLog().Info("During quiz with Multiplayer player count == 0");
            break;
        default: break;
    }
}

// Until the quiz canvas is bound to a room, these calls have nowhere to go; they say so in the log.
void MultiPlayerGameController::SendSelectionDelayToAll() {
    GetApp().GetLog().Warning("No room connection: SelectionDelayMultiPlayer not sent");
}

void MultiPlayerGameController::SendPictureShakerToOthers(const std::string& color) {
    GetApp().GetLog().Warning("No room connection: PictureShaker " + color + " not sent");
}

void MultiPlayerGameController::SendScoreToOthers() {
    GetApp().GetLog().Warning("No room connection: ReceivePlayer2Score not sent");
}

}  // namespace tallyra
