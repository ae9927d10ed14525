// The duel side of the quiz: the set-up on the first frame and the remote calls that keep two devices on
// the same question. The calls travel through the room service from the shared quiz canvas.
//
// Every advance call names the question it closes by its position in the shared order, so the devices need
// no common order of delivery: a device moves on from the question it shows when that question (or a later
// one) is closed, and ignores closes of questions it has left. Both time-outs, two answers at once and a
// repeated call close one question once; a device that fell behind goes straight to its peer's question.
#include <algorithm>
#include <cstdint>
#include <variant>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Time.h"
#include "engine/Web.h"
#include "engine/WebRequest.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menus/LoadingRotator.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkIdentity.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "quiz/MultiPlayerGameController.h"
#include "sdk/room/RoomClient.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

namespace {

// Both devices begin the duel on this position of the shared order: the design's two question changes of
// the set-up (the first frame, the order exchange) are behind it on both alike.
constexpr int kFirstDuelPosition = 2;
// When the last question has closed, a device waits this long at most for the other device's last score
// before it shows the results.
constexpr double kLastScoreWaitSeconds = 10;

}  // namespace

void MultiPlayerGameController::DuelSetUp() {
    engine::App& app = GetApp();
    if (Player2Panel != nullptr) {
        Player2Panel->SetActive(true);
    }
    // Each device sends its own order; both play the order of the room's first player.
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
            return;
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
    // Outside a room there is no one to duel: the quiz is played offline, as with a room of one.
    auto* client = app.FindService<sdk::room::RoomClient>();
    if (client == nullptr || !client->InRoom()) {
        app.GetLog().Warning("The online flag is set outside a room: the quiz is played offline");
        app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
        return;
    }
    // Nothing is answered and nothing counts down until both devices hold the shared order.
    OptionClickFlag = false;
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
    StartDuelPlay();
}

// Our own order comes back from the room too; it has been in use since it was sent. Of the two, both
// devices play the order of the player who came first into the room, whichever arrives first.
void MultiPlayerGameController::ReceiveOrder(int sender, const std::vector<int>& order) {
    if (sender == LocalActor()) {
        return;
    }
    if (!IsOrderOfTable(order, QuestionsArrayLength)) {
        SynchonizeRandomIndexes(order);  // says why it drops it
        return;
    }
    // The same order again (the room delivers what it kept once more after a rejoin) changes nothing.
    if (orderFrom_ == sender) {
        return;
    }
    if (orderFrom_ != 0) {
        GetApp().GetLog().Warning("Duel call SynchonizeRandomIndexes dropped: a second order, from player " +
                                  std::to_string(sender));
        return;
    }
    orderFrom_ = sender;
    if (sender < LocalActor()) {
        SynchonizeRandomIndexes(order);
    } else {
        StartDuelPlay();
    }
}

// The set-up ends on both devices with the same question: the canvas shows, the scores start from 0.
void MultiPlayerGameController::StartDuelPlay() {
    if (duelStarted_) {
        return;
    }
    engine::App& app = GetApp();
    duelStarted_ = true;
    app.Statics<NetworkManagerDuringQuiz::Shared>().duelPlaying = true;
    Results().Player1Score = 0;
    Results().Player2Score = 0;
    app.Statics<LoadingRotator::Shared>().GameSettingUpFlag = false;
    if (GameCanvas != nullptr) {
        GameCanvas->enabled = true;
    }
    OptionClickFlag = true;
    ShowQuestionAt(kFirstDuelPosition);
}

void MultiPlayerGameController::ShowQuestionAt(int position) {
    counter = position;
    RemainingQuestions = static_cast<int>(Results().QuestionsThreshold) - position;
    ChangeQuestion();
}

bool MultiPlayerGameController::DuelQuestionOpen() const {
    return duelStarted_ && duelTarget_ < 0;
}

bool MultiPlayerGameController::DuelHeld() {
    return GetApp().Statics<NetworkManagerDuringQuiz::Shared>().duelPaused;
}

bool MultiPlayerGameController::LastScoreWaitOver() {
    if (lastScoreUntil_ >= 0 && DuelHeld()) {
        return false;
    }
    return lastScoreUntil_ < 0 || peerClosed_ >= static_cast<int>(Results().QuestionsThreshold) - 1 ||
           !OpponentInRoom() || GetApp().GetTime().Now() >= lastScoreUntil_;
}

int MultiPlayerGameController::LocalActor() const {
    auto* client = GetApp().FindService<sdk::room::RoomClient>();
    return client != nullptr ? client->LocalActor() : 0;
}

bool MultiPlayerGameController::OpponentInRoom() const {
    auto* client = GetApp().FindService<sdk::room::RoomClient>();
    const sdk::room::Room* room = client != nullptr ? client->CurrentRoom() : nullptr;
    return room != nullptr && room->PlayerCount() >= 2;
}

void MultiPlayerGameController::CloseDuelQuestion() {
    const int closed = ShownPosition();
    AdvanceDuelPast(closed);
    SendSelectionDelayToAll(closed);
}

void MultiPlayerGameController::ReceiveAdvance(int sender, int position) {
    if (sender == LocalActor()) {
        return;
    }
    peerClosed_ = std::max(peerClosed_, position);
    if (!duelStarted_) {
        GetApp().GetLog().Warning(
            "Duel call SelectionDelayMultiPlayer dropped: the duel has not started here");
        return;
    }
    AdvanceDuelPast(position);
}

void MultiPlayerGameController::AdvanceDuelPast(int closed) {
    if (closed < ShownPosition() || closed < duelTarget_) {
        return;
    }
    const bool running = duelTarget_ >= 0;
    duelTarget_ = closed + 1;
    if (!running) {
        StartSequence(DuelAdvance());
    }
}

// The duel's advance step: the score goes out first, so that it reaches the other device before this
// device's close; the question stays closed for a second; then the question the step was sent to (which a
// later close may have moved on meanwhile). After the last question each device tells the other it is done
// and waits, boundedly, for the other's last score, so both results screens show the same two scores.
engine::Sequence MultiPlayerGameController::DuelAdvance() {
    SendScoreToOthers();
    OptionClickFlag = false;
    TimeFLag = false;
    SetButtonsInteractable(false);
    co_await engine::WaitSeconds{1};
    const int last = static_cast<int>(Results().QuestionsThreshold) - 1;
    lastScoreUntil_ = -1;
    if (duelTarget_ > last) {
        engine::App& app = GetApp();
        app.Statics<NetworkManagerDuringQuiz::Shared>().duelOver = true;
        SendSelectionDelayToAll(last);
        lastScoreUntil_ = app.GetTime().Now() + kLastScoreWaitSeconds;
    }
    // One small capture, awaited on every path: at once unless the last question has just closed.
    co_await engine::WaitUntil{[this] { return LastScoreWaitOver(); }};
    const int target = duelTarget_;
    duelTarget_ = -1;
    ShowQuestionAt(target);
    SetButtonsWhite();
    OptionClickFlag = true;
    SetButtonsInteractable(!DuelHeld());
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

void MultiPlayerGameController::SendSelectionDelayToAll(int position) {
    if (NetworkIdentity* identity = Identity()) {
        identity->Call("SelectionDelayMultiPlayer", sdk::room::Target::AllBufferedViaServer,
                       {static_cast<std::int32_t>(position)});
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

void MultiPlayerGameController::BindDuelCalls() {
    if (NetworkIdentity* identity = Identity()) {
        identity->Bind([this](const sdk::room::RemoteCall& call) { ReceiveDuelCall(call); });
    }
}

namespace {

template <class T>
const T* ArgumentAt(const sdk::room::RemoteCall& call, std::size_t index) {
    return index < call.arguments.size() ? std::get_if<T>(&call.arguments[index]) : nullptr;
}

}  // namespace

// Calls from the other device are checked before use: a call of another name, arity or kinds is dropped with
// a log line, as is a second order and a close of a question the quiz does not have.
void MultiPlayerGameController::ReceiveDuelCall(const sdk::room::RemoteCall& call) {
    engine::Log& log = GetApp().GetLog();
    const auto drop = [&](const std::string& why) { log.Warning("Duel call " + call.name + " dropped: " + why); };
    const std::size_t count = call.arguments.size();
    if (call.name == "SynchonizeRandomIndexes") {
        const auto* order = ArgumentAt<std::vector<std::int32_t>>(call, 0);
        if (count != 1 || order == nullptr) {
            return drop("it takes one array of whole numbers");
        }
        ReceiveOrder(call.sender, std::vector<int>(order->begin(), order->end()));
    } else if (call.name == "ReceivePlayer2Score") {
        const auto* name = ArgumentAt<std::string>(call, 0);
        const auto* score = ArgumentAt<std::int32_t>(call, 1);
        if (count != 2 || name == nullptr || score == nullptr) {
            return drop("it takes a name and a whole number");
        }
        ReceivePlayer2Score(*name, *score);
    } else if (call.name == "SelectionDelayMultiPlayer") {
        const auto* position = ArgumentAt<std::int32_t>(call, 0);
        if (count != 1 || position == nullptr) {
            return drop("it takes the position of the question it closes");
        }
        if (*position < 0 || *position >= static_cast<int>(Results().QuestionsThreshold)) {
            return drop("no question at position " + std::to_string(*position));
        }
        ReceiveAdvance(call.sender, *position);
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
