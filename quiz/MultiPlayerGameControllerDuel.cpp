// The duel side of the quiz: the set-up on the first frame and the remote calls that keep two devices on
// the same question. The calls travel through the room service from the shared quiz canvas.
//
// Every advance call names the question it closes by its position in the shared order, so the devices need
// no common order of delivery. Each device keeps the highest position it knows to be closed, by either
// player; closed positions are always a prefix of the order, since a device closes only the question it
// shows and shows a question only once the one before it is closed. A device steps one question at a time
// and never over one: from the question it shows it goes to the next when the shown one is closed, and a
// question that is already closed when it comes up shows for the one second of its advance step. So both
// devices show every question of the order, in order, whatever the deliveries' delays; two time-outs, two
// answers at once and a repeated call close a question once, and closes of questions left are ignored.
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
// Until its name arrives the opponent is "Guest" and a number from this range (the upper end excluded).
constexpr int kGuestNumberFrom = 100;
constexpr int kGuestNumberTo = 999;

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
    const std::string placeholder =
        "Guest" + std::to_string(app.GetRandom().Range(kGuestNumberFrom, kGuestNumberTo));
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
        default:
            break;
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
        GetApp().GetLog().Warning("SynchonizeRandomIndexes: an order of " +
                                  std::to_string(NewRandomIndexes.size()) +
                                  " entries that is not an order of the " +
                                  std::to_string(QuestionsArrayLength) + " questions was dropped");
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
    return duelStarted_ && !duelAdvancing_;
}

bool MultiPlayerGameController::DuelHeld() {
    return GetApp().Statics<NetworkManagerDuringQuiz::Shared>().duelPaused;
}

// A held duel keeps the wait and its whole bound for when the hold ends: the player who is away has the time
// of a kept seat to come back with the last score.
bool MultiPlayerGameController::LastScoreWaitOver() {
    WatchDuelHold();
    const double now = GetApp().GetTime().Now();
    if (DuelHeld()) {
        lastScoreUntil_ = now + kLastScoreWaitSeconds;
        return false;
    }
    return peerClosed_ >= static_cast<int>(Results().QuestionsThreshold) - 1 || !OpponentInRoom() ||
           now >= lastScoreUntil_;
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
    NoteDuelClosed(closed);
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
    NoteDuelClosed(position);
}

void MultiPlayerGameController::NoteDuelClosed(int position) {
    closedUpTo_ = std::max(closedUpTo_, position);
    if (!duelAdvancing_ && closedUpTo_ >= ShownPosition()) {
        duelAdvancing_ = true;
        StartSequence(DuelAdvance());
    }
}

// The duel's advance step: the score goes out first, so that it reaches the other device before this
// device's close; the question stays closed for a second; then the next question, which stays closed for a
// second in its turn when it is closed already. After the last question each device tells the other it is
// done and waits, boundedly, for the other's last score, so both results screens show the same two scores.
engine::Sequence MultiPlayerGameController::DuelAdvance() {
    SendScoreToOthers();
    OptionClickFlag = false;
    TimeFLag = false;
    SetButtonsInteractable(false);
    const int last = static_cast<int>(Results().QuestionsThreshold) - 1;
    for (;;) {
        co_await engine::WaitSeconds{kAnswerShownSeconds};
        if (ShownPosition() >= last) {
            break;
        }
        ShowQuestionAt(ShownPosition() + 1);
        SetButtonsWhite();
        if (ShownPosition() > closedUpTo_) {
            duelAdvancing_ = false;
            OptionClickFlag = true;
            SetButtonsInteractable(!DuelHeld());
            co_return;
        }
        TimeFLag = false;
    }
    engine::App& app = GetApp();
    app.Statics<NetworkManagerDuringQuiz::Shared>().duelOver = true;
    SendSelectionDelayToAll(last);
    lastScoreUntil_ = app.GetTime().Now() + kLastScoreWaitSeconds;
    co_await engine::WaitUntil{[this] { return LastScoreWaitOver(); }};
    ShowQuestionAt(last + 1);
}

// A hold may have lost what this device sent while its link was breaking, unknown to it: when the hold ends,
// it sends its score and its highest close once more (the other device takes a close it knows as nothing).
void MultiPlayerGameController::WatchDuelHold() {
    const bool held = DuelHeld();
    if (held == holdSeen_) {
        return;
    }
    holdSeen_ = held;
    if (!held && duelStarted_) {
        SendScoreToOthers();
        if (closedUpTo_ >= 0) {
            SendSelectionDelayToAll(closedUpTo_);
        }
    }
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

void MultiPlayerGameController::ReceivePlayer2fbPicUrl(const std::string& photoURL,
                                                       const std::string& fbname) {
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

// After a rejoin the room delivers once more every buffered call it holds, in the order sent: the first
// shakes then are the ones this device has shown already.
bool MultiPlayerGameController::ShakeShownBefore() {
    const int rejoins = GetApp().Statics<NetworkManagerDuringQuiz::Shared>().rejoins;
    if (rejoins != rejoinsSeen_) {
        rejoinsSeen_ = rejoins;
        shakesToSkip_ = shakesShown_;
    }
    if (shakesToSkip_ > 0) {
        shakesToSkip_ -= 1;
        return true;
    }
    shakesShown_ += 1;
    return false;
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
    const auto drop = [&](const std::string& why) {
        log.Warning("Duel call " + call.name + " dropped: " + why);
    };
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
        if (!ShakeShownBefore()) {
            PictureShaker(*color);
        }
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
