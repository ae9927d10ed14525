// The duel side of the quiz: the set-up on the first frame and the remote calls that keep two devices on
// the same question. The calls travel through the room service from the shared quiz canvas.
#include <algorithm>
#include <cstdint>
#include <variant>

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
#include "online/NetworkIdentity.h"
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
    SendOrderToAll();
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

NetworkIdentity* MultiPlayerGameController::Identity() const {
    return GetObject().GetComponent<NetworkIdentity>();
}

// A local canvas has no identity: its calls go nowhere and say so in the log.
void MultiPlayerGameController::SendOrderToAll() {
    if (NetworkIdentity* identity = Identity()) {
        identity->Call("SynchonizeRandomIndexes", sdk::room::Target::AllBufferedViaServer,
                       {std::vector<std::int32_t>(RandomIndexes.begin(), RandomIndexes.end())});
    } else {
        GetApp().GetLog().Debug("No room connection: SynchonizeRandomIndexes not sent");
    }
}

void MultiPlayerGameController::SendSelectionDelayToAll() {
    if (NetworkIdentity* identity = Identity()) {
        identity->Call("SelectionDelayMultiPlayer", sdk::room::Target::AllBufferedViaServer);
    } else {
        GetApp().GetLog().Debug("No room connection: SelectionDelayMultiPlayer not sent");
    }
}

void MultiPlayerGameController::SendPictureShakerToOthers(const std::string& color) {
    if (NetworkIdentity* identity = Identity()) {
        identity->Call("PictureShaker", sdk::room::Target::OthersBuffered, {color});
    } else {
        GetApp().GetLog().Debug("No room connection: PictureShaker " + color + " not sent");
    }
}

void MultiPlayerGameController::SendScoreToOthers() {
    if (NetworkIdentity* identity = Identity()) {
        identity->Call("ReceivePlayer2Score", sdk::room::Target::OthersBuffered,
                       {GetApp().Statics<GetNameScript::Shared>().Username,
                        static_cast<std::int32_t>(Results().Player1Score)});
    } else {
        GetApp().GetLog().Debug("No room connection: ReceivePlayer2Score not sent");
    }
}

engine::Sequence MultiPlayerGameController::DuelAdvance() {
    co_await SelectionDelayMultiPlayer();
    --duelAdvancesPending_;
}

void MultiPlayerGameController::BindDuelCalls() {
    if (NetworkIdentity* identity = Identity()) {
        identity->Bind([this](const sdk::room::RemoteCall& call) { ReceiveDuelCall(call); });
    }
}

namespace {

// At most this many advance steps run at once: a question closes on one or two (both devices timing out),
// and a peer sending more cannot pile up question changes.
constexpr int kMaxAdvancesPending = 3;

template <class T>
const T* ArgumentAt(const sdk::room::RemoteCall& call, std::size_t index) {
    return index < call.arguments.size() ? std::get_if<T>(&call.arguments[index]) : nullptr;
}

}  // namespace

// Calls from the other device are checked before use: a call of another name, arity or kinds is dropped with
// a log line, as is a second order from the same device.
void MultiPlayerGameController::ReceiveDuelCall(const sdk::room::RemoteCall& call) {
    engine::Log& log = GetApp().GetLog();
    const auto drop = [&](const std::string& why) { log.Warning("Duel call " + call.name + " dropped: " + why); };
    const std::size_t count = call.arguments.size();
    if (call.name == "SynchonizeRandomIndexes") {
        const auto* order = ArgumentAt<std::vector<std::int32_t>>(call, 0);
        if (count != 1 || order == nullptr) {
            return drop("it takes one array of whole numbers");
        }
        if (std::find(orderSenders_.begin(), orderSenders_.end(), call.sender) != orderSenders_.end()) {
            return drop("a second order from player " + std::to_string(call.sender));
        }
        const std::vector<int> received(order->begin(), order->end());
        SynchonizeRandomIndexes(received);
        if (RandomIndexes == received) {
            orderSenders_.push_back(call.sender);
        }
    } else if (call.name == "ReceivePlayer2Score") {
        const auto* name = ArgumentAt<std::string>(call, 0);
        const auto* score = ArgumentAt<std::int32_t>(call, 1);
        if (count != 2 || name == nullptr || score == nullptr) {
            return drop("it takes a name and a whole number");
        }
        ReceivePlayer2Score(*name, *score);
    } else if (call.name == "SelectionDelayMultiPlayer") {
        if (count != 0) {
            return drop("it takes no arguments");
        }
        if (duelAdvancesPending_ >= kMaxAdvancesPending) {
            return drop("too many advance steps under way");
        }
        ++duelAdvancesPending_;
        StartSequence(DuelAdvance());
    } else if (call.name == "PictureShaker") {
        const auto* color = ArgumentAt<std::string>(call, 0);
        if (count != 1 || color == nullptr || (*color != "Green" && *color != "Red")) {
            return drop("it takes \"Green\" or \"Red\"");
        }
        PictureShaker(*color);
    } else if (call.name == "ReceivePlayer2fbPicUrl") {
        const auto* url = ArgumentAt<std::string>(call, 0);
        const auto* name = ArgumentAt<std::string>(call, 1);
        if (count != 2 || url == nullptr || name == nullptr) {
            return drop("it takes an address and a name");
        }
        ReceivePlayer2fbPicUrl(*url, *name);
    } else {
        drop("no such call");
    }
}

}  // namespace tallyra
