// The duel side of the quiz: the set-up on the first frame and the remote calls that keep two devices on
// the same question. The calls travel through the room service from the shared quiz canvas.
#include <algorithm>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Web.h"
#include "engine/WebRequest.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "online/GetNameScript.h"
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

namespace {

// An order from the other device is used only when it is a whole order of this table: every row once.
bool IsOrderOfTable(const std::vector<int>& order, int rows) {
    if (static_cast<int>(order.size()) != rows) {
        return false;
    }
    std::vector<bool> seen(order.size(), false);
    for (int entry : order) {
        if (entry < 0 || entry >= rows || seen[static_cast<std::size_t>(entry)]) {
            return false;
        }
        seen[static_cast<std::size_t>(entry)] = true;
    }
    return true;
}

}  // namespace

void MultiPlayerGameController::SynchonizeRandomIndexes(const std::vector<int>& NewRandomIndexes) {
    if (!IsOrderOfTable(NewRandomIndexes, QuestionsArrayLength)) {
        GetApp().GetLog().Warning("SynchonizeRandomIndexes: an order of " + std::to_string(NewRandomIndexes.size()) +
                                  " entries that is not an order of the " + std::to_string(QuestionsArrayLength) +
                                  " questions was dropped");
        return;
    }
    RandomIndexes = NewRandomIndexes;
    ChangeQuestion();
}

void MultiPlayerGameController::ReceivePlayer2Score(const std::string& name, int score) {
    engine::App& app = GetApp();
    Results().Player2Score = score;
    if (!name.empty()) {
        app.Statics<GetNameScript::Shared>().Player2Name = name;
        Results().Player2Name = name;
        if (Player2NameText != nullptr) {
            Player2NameText->text = name;
        }
    }
    app.GetLog().Info("ReceivePlayer2score " + name + "  " + std::to_string(score));
}

void MultiPlayerGameController::ReceivePlayer2fbPicUrl(const std::string& photoURL, const std::string& fbname) {
    if (Player2NameContaniner != nullptr) {
        Player2NameContaniner->SetActive(true);
    }
    if (Player2NameText != nullptr) {
        Player2NameText->text = fbname;
    }
    if (!fbname.empty()) {
        Results().Player2Name = fbname;
    }
    StartSequence(fetchProfilePicPlayer2(photoURL));
}

// The address comes from the other device, so it is fetched as an outside address (http or https only).
// A failed download keeps the picture shown.
engine::Sequence MultiPlayerGameController::fetchProfilePicPlayer2(std::string url) {
    auto request = GetApp().GetWeb().Download(url, engine::Origin::Outside);
    co_await engine::WaitFor(request);
    auto texture = request->Texture();
    if (texture == nullptr) {
        GetApp().GetLog().Warning("fetchProfilePicPlayer2: no picture at " + url + ": " + request->Error());
        co_return;
    }
    Results().player2PhotoUrl = url;
    if (Bot2Image != nullptr) {
        Bot2Image->sprite = engine::Sprite::Create(std::move(texture));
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
