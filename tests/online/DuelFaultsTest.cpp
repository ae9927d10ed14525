// Whole duels on a bad network: deliveries held and reordered, both countdowns running out, a click after
// the time is up, and an opponent or a server that goes, from the lobby's last second to the results.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "online/ErrorHandlingScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "support/OnlineDevice.h"
#include "tests/online/DuelFixture.h"

namespace tallyra::test {
namespace {

using Release = sdk::room::InMemoryRoomServer::ReleaseOrder;

// Answers with the button when the device shows a question that takes an answer now.
bool Answer(OnlineDevice& device, const std::string& button) {
    if (device.Scene() != "Level1" || device.Controller() == nullptr ||
        device.app.GetSceneManager().Find(button) == nullptr || !device.player.Interactable(button)) {
        return false;
    }
    device.player.Click(button);
    return true;
}

int Advances(OnlineDevice& device) {
    int sent = 0;
    for (const auto& name : device.sent->Names()) {
        sent += name == "SelectionDelayMultiPlayer" ? 1 : 0;
    }
    return sent;
}

int Answers(OnlineDevice& device) {
    return static_cast<int>(device.Results().CorrectAnswersCounter) + device.Results().WrongAnswersCounter;
}

// Both players answer at their own pace, now and then at once, until both results screens show.
bool PlayToResults(Duel& duel) {
    return RunBothUntil(
        {&duel.a, &duel.b},
        [&] {
            Answer(duel.a, "ButtonA");
            RunBoth({&duel.a, &duel.b}, 0.7);
            Answer(duel.b, "ButtonB");
            return duel.a.Scene() == "Result" && duel.b.Scene() == "Result";
        },
        120);
}

// Each results screen shows for the opponent the score the other shows for its own player, and the
// outcomes match.
void ExpectTheResultsAgree(Duel& duel) {
    OnlineDevice& a = duel.a;
    OnlineDevice& b = duel.b;
    EXPECT_EQ(a.player.Text("ScoreTextPlayer1"), b.player.Text("ScoreTextPlayer2"));
    EXPECT_EQ(b.player.Text("ScoreTextPlayer1"), a.player.Text("ScoreTextPlayer2"));
    using Outcome = std::pair<std::string, std::string>;
    const Outcome outcome{a.player.Text("WinOrLostText"), b.player.Text("WinOrLostText")};
    const bool matched = outcome == Outcome{"WINNER", "LOSSER"} || outcome == Outcome{"LOSSER", "WINNER"} ||
                         outcome == Outcome{"DRAW", "DRAW"};
    EXPECT_TRUE(matched) << outcome.first << " / " << outcome.second;
    EXPECT_FALSE(a.Logged("Duel call")) << "Ayla";
    EXPECT_FALSE(b.Logged("Duel call")) << "Bram";
}

void ExpectTheSameQuestionAndScores(Duel& duel) {
    EXPECT_EQ(duel.a.Controller()->counter, duel.b.Controller()->counter);
    EXPECT_EQ(Duel::Question(duel.a), Duel::Question(duel.b));
    EXPECT_EQ(duel.a.player.Text("Remaining_Questions"), duel.b.player.Text("Remaining_Questions"));
    EXPECT_EQ(duel.a.Results().Player2Score, duel.b.Results().Player1Score);
    EXPECT_EQ(duel.b.Results().Player2Score, duel.a.Results().Player1Score);
}

class HeldDuel : public testing::TestWithParam<Release> {};

// Bram's deliveries are held while Ayla answers four questions and Bram one: once they come, in the order
// sent or interleaved otherwise, both show the same question and the same two scores, and the duel ends
// alike on both.
TEST_P(HeldDuel, FourAnswersWhileOneDeviceIsHeldEndInStep) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    const int first = duel.a.Controller()->counter;
    duel.server.Hold("Bram");
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Answer(duel.a, "ButtonA")) << "answer " << i;
        duel.Both(1.5);
        if (i == 1) {
            ASSERT_TRUE(Answer(duel.b, "ButtonB"));
        }
    }
    EXPECT_EQ(duel.a.Controller()->counter, first + 4);
    EXPECT_EQ(duel.b.Controller()->counter, first + 1);
    duel.server.Release("Bram", GetParam(), 3);
    duel.Both(2);
    ExpectTheSameQuestionAndScores(duel);
    EXPECT_EQ(Answers(duel.a), 4);
    EXPECT_EQ(Answers(duel.b), 1);
    ASSERT_TRUE(PlayToResults(duel));
    ExpectTheResultsAgree(duel);
}

INSTANTIATE_TEST_SUITE_P(ReleasedInOrder, HeldDuel, testing::Values(Release::AsSent, Release::Mixed));

// Nobody answers, and each countdown runs out before the other's close can come (the deliveries are held
// around the time-out): each device sends its own close, and the two move both devices on by one question.
TEST(DuelFaults, ATimeOutOnBothDevicesAdvancesOnce) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    const int first = duel.a.Controller()->counter;
    duel.Both(27);
    duel.server.Hold("Ayla");
    duel.server.Hold("Bram");
    ASSERT_TRUE(RunBothUntil(
        {&duel.a, &duel.b}, [&] { return Advances(duel.a) == 1 && Advances(duel.b) == 1; }, 5));
    duel.server.Release("Ayla");
    duel.server.Release("Bram");
    duel.Both(3);
    EXPECT_EQ(duel.a.Controller()->counter, first + 1);
    EXPECT_EQ(duel.b.Controller()->counter, first + 1);
    EXPECT_EQ(Advances(duel.a), 1);
    EXPECT_EQ(Advances(duel.b), 1);
    ExpectTheSameQuestionAndScores(duel);
    ASSERT_TRUE(PlayToResults(duel));
    ExpectTheResultsAgree(duel);
}

// The countdown reaches 0 while Ayla's deliveries are held: from that frame on, no answer is taken, neither
// by the buttons nor by a press that still reaches the controller, and one close is all that goes out.
TEST(DuelFaults, AClickAfterTheTimeOutChangesNothing) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    duel.server.Hold("Ayla");
    ASSERT_TRUE(RunBothUntil(
        {&duel.a, &duel.b}, [&] { return duel.a.Controller()->LoadingTime == 0; }, 32));
    EXPECT_FALSE(duel.a.player.Interactable("ButtonA"));
    const int score = duel.a.Results().Player1Score;
    duel.a.Controller()->Click_OptionA();
    duel.a.Controller()->Click_OptionD();
    RunBoth({&duel.a}, 0.2);
    EXPECT_EQ(Answers(duel.a), 0);
    EXPECT_EQ(duel.a.Results().Player1Score, score);
    EXPECT_EQ(Advances(duel.a), 1);
    duel.server.Release("Ayla");
    duel.Both(2);
    ExpectTheSameQuestionAndScores(duel);
    ASSERT_TRUE(PlayToResults(duel));
    ExpectTheResultsAgree(duel);
}

int CountAtStart(OnlineDevice& device) {
    return device.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution;
}

enum class Gone { Cut, Paused, Left };

struct StartCase {
    const char* what;
    Gone how;
    const char* text;
    double withinSeconds;
};

class DuelStart : public testing::TestWithParam<StartCase> {};

// Bram goes once Ayla's lobby has counted two players: Ayla shows the failure panel, saying why, within
// the bound of a duel's start, and Escape takes her to the main menu, disconnected.
TEST_P(DuelStart, AnOpponentGoneAfterTheLobbysCountShowsTheFailurePanelInTime) {
    OnlineDevice* clockOwner = nullptr;
    sdk::room::InMemoryRoomServer server{{}, RoomClockOf(clockOwner)};
    OnlineDevice a{server, "Ayla"};
    clockOwner = &a;
    OnlineDevice b{server, "Bram"};
    a.EnterLobby();
    RunBoth({&a, &b}, 3);
    b.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&a, &b}, [&] { return CountAtStart(a) == 2; }, 15));
    switch (GetParam().how) {
        case Gone::Cut:
            server.SetReachable("Bram", false);
            break;
        case Gone::Left:
            b.player.Key(engine::Key::Escape);
            break;
        case Gone::Paused:
            break;  // Bram's game runs no further frame
    }
    const double gone = a.app.GetTime().Now();
    ASSERT_TRUE(RunBothUntil(
        {&a}, [&] { return a.Scene() == "Level1" && a.player.Shown("ConnectionFailedPanel"); },
        GetParam().withinSeconds))
        << GetParam().what;
    EXPECT_LE(a.app.GetTime().Now() - gone, GetParam().withinSeconds);
    EXPECT_EQ(a.player.Text("ConnectionFailedText"), GetParam().text);
    EXPECT_FALSE(a.player.Shown("ForfeitResultsButton"));
    a.player.Key(engine::Key::Escape);
    ASSERT_TRUE(RunBothUntil(
        {&a}, [&] { return a.Scene() == "MainMenu"; }, 3));
    EXPECT_FALSE(a.Client().IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Ways, DuelStart,
                         testing::Values(StartCase{"cut", Gone::Cut, ErrorHandlingScript::kOpponentNeverCame, 11},
                                         StartCase{"left", Gone::Left, ErrorHandlingScript::kOpponentLeft, 1},
                                         StartCase{"paused", Gone::Paused,
                                                   ErrorHandlingScript::kOpponentNeverCame, 11}));

// Escape on the set-up overlay, before any quiz canvas has come, leaves for the main menu, disconnected.
TEST(DuelFaults, EscapeLeavesTheDuelsSetUp) {
    OnlineDevice* clockOwner = nullptr;
    sdk::room::InMemoryRoomServer server{{}, RoomClockOf(clockOwner)};
    OnlineDevice a{server, "Ayla"};
    OnlineDevice b{server, "Bram"};
    clockOwner = &a;
    a.EnterLobby();
    RunBoth({&a, &b}, 3);
    b.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&a, &b}, [&] { return CountAtStart(a) == 2; }, 15));
    // Bram's game runs no further frame: Ayla's duel stays in its set-up.
    ASSERT_TRUE(RunBothUntil(
        {&a}, [&] { return a.Scene() == "Level1" && a.player.Shown("GameSettingCanvas"); }, 2));
    RunBoth({&a}, 1);
    ASSERT_TRUE(a.player.Shown("GameSettingCanvas"));
    EXPECT_FALSE(a.player.Shown("ConnectionFailedPanel"));
    a.player.Key(engine::Key::Escape);
    ASSERT_TRUE(RunBothUntil(
        {&a}, [&] { return a.Scene() == "MainMenu"; }, 3));
    EXPECT_FALSE(a.Client().IsConnected());
    EXPECT_FALSE(a.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
}

enum class Leaves { ByEscape, ServerStops };

struct QuizCase {
    const char* what;
    bool masterGoes;
    Leaves how;
    const char* staying;  // what the player who stays reads
    bool forfeit;
};

class DuelEnd : public testing::TestWithParam<QuizCase> {};

// A player leaves during the quiz, master or not, or the server stops: the other is told at once what
// happened, and an opponent's departure leaves the other the winner by forfeit, not an ordinary winner.
TEST_P(DuelEnd, ADepartureDuringTheQuizIsShownAtOnceToTheOther) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    ASSERT_TRUE(Answer(duel.a, "ButtonA"));
    duel.Both(1.5);
    const bool aIsMaster = duel.a.Client().IsMasterClient();
    OnlineDevice& going = aIsMaster == GetParam().masterGoes ? duel.a : duel.b;
    OnlineDevice& staying = &going == &duel.a ? duel.b : duel.a;
    switch (GetParam().how) {
        case Leaves::ByEscape: going.player.Key(engine::Key::Escape); break;
        case Leaves::ServerStops: duel.server.Stop(); break;
    }
    duel.Both(0.5);
    ASSERT_TRUE(staying.player.Shown("ConnectionFailedPanel")) << GetParam().what;
    EXPECT_EQ(staying.player.Text("ConnectionFailedText"), GetParam().staying);
    engine::Object* canvas = staying.app.GetSceneManager().FindAny("Canvas");
    EXPECT_TRUE(canvas == nullptr || !canvas->ActiveInHierarchy());
    EXPECT_EQ(staying.player.Shown("ForfeitResultsButton"), GetParam().forfeit);
    if (GetParam().how == Leaves::ServerStops) {
        EXPECT_EQ(going.player.Text("ConnectionFailedText"), GetParam().staying);
        EXPECT_FALSE(going.player.Shown("ForfeitResultsButton"));
    }
    if (GetParam().forfeit) {
        staying.player.Click("ForfeitResultsButton");
        staying.player.UntilScene("Result", 3);
        staying.player.Frames(1);
        EXPECT_EQ(staying.player.Text("WinOrLostText"), "WON BY FORFEIT");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, DuelEnd,
    testing::Values(QuizCase{"the master leaves", true, Leaves::ByEscape, ErrorHandlingScript::kOpponentLeft, true},
                    QuizCase{"the other leaves", false, Leaves::ByEscape, ErrorHandlingScript::kOpponentLeft, true},
                    QuizCase{"the server stops", true, Leaves::ServerStops, "The game server stopped.", false}));

// The texts of the held duel, with the whole seconds left.
std::string Waiting(int seconds) { return ErrorHandlingScript::kOpponentAway + std::to_string(seconds); }
std::string Reconnecting(int seconds) { return ErrorHandlingScript::kReconnecting + std::to_string(seconds); }

// Bram's connection is gone for 5.5 seconds mid-quiz: both devices hold, Ayla's saying she waits for her
// opponent, and the countdowns stand still; then Bram's game takes its seat back by itself, both go on from
// the same question with both scores as they stood, and the duel ends alike on both.
TEST(DuelRejoin, AFiveSecondDropMidQuizRejoinsAndBothResultsAgree) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    ASSERT_TRUE(Answer(duel.a, "ButtonA"));
    duel.Both(1.5);
    ASSERT_TRUE(Answer(duel.b, "ButtonB"));
    duel.Both(1.5);
    const int question = duel.a.Controller()->counter;
    duel.server.SetReachable("Bram", false);
    duel.Both(0.2);
    EXPECT_EQ(duel.a.player.Text("DuelWaitText"), Waiting(15));
    EXPECT_EQ(duel.b.player.Text("DuelWaitText"), Reconnecting(15));
    const int countdownA = duel.a.Controller()->LoadingTime;
    const int countdownB = duel.b.Controller()->LoadingTime;
    duel.Both(5.3);
    EXPECT_EQ(duel.a.player.Text("DuelWaitText"), Waiting(10));
    EXPECT_EQ(duel.a.Controller()->LoadingTime, countdownA);
    EXPECT_EQ(duel.b.Controller()->LoadingTime, countdownB);
    EXPECT_FALSE(duel.a.player.Interactable("ButtonA"));
    duel.server.SetReachable("Bram", true);
    ASSERT_TRUE(RunBothUntil(
        {&duel.a, &duel.b}, [&] { return !duel.a.player.Shown("DuelWaitPanel") && !duel.b.player.Shown("DuelWaitPanel"); },
        3));
    EXPECT_EQ(duel.a.Controller()->counter, question);
    ExpectTheSameQuestionAndScores(duel);
    EXPECT_TRUE(duel.a.player.Interactable("ButtonA"));
    ASSERT_TRUE(PlayToResults(duel));
    ExpectTheResultsAgree(duel);
}

// Gone for 20 seconds: past the 15 the seat is kept, Ayla is told her opponent left and wins by forfeit,
// and Bram's game, which could not take its seat back, shows the lost connection and loses by forfeit.
TEST(DuelRejoin, ATwentySecondDropEndsInForfeitOnBothSides) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    ASSERT_TRUE(Answer(duel.a, "ButtonA"));
    duel.Both(1.5);
    duel.server.SetReachable("Bram", false);
    duel.Both(14);
    EXPECT_FALSE(duel.a.player.Shown("ConnectionFailedPanel"));
    EXPECT_TRUE(duel.a.player.Shown("DuelWaitPanel"));
    duel.Both(6);
    duel.server.SetReachable("Bram", true);
    duel.Both(1);
    const std::pair<OnlineDevice*, std::pair<const char*, const char*>> sides[] = {
        {&duel.a, {ErrorHandlingScript::kOpponentLeft, "WON BY FORFEIT"}},
        {&duel.b, {"Connection to the game server lost.", "LOST BY FORFEIT"}}};
    for (const auto& [device, expected] : sides) {
        ASSERT_TRUE(device->player.Shown("ConnectionFailedPanel")) << device->Client().NickName();
        EXPECT_FALSE(device->player.Shown("DuelWaitPanel"));
        EXPECT_EQ(device->player.Text("ConnectionFailedText"), expected.first);
        device->player.Click("ForfeitResultsButton");
        device->player.UntilScene("Result", 3);
        device->player.Frames(1);
        EXPECT_EQ(device->player.Text("WinOrLostText"), expected.second);
    }
}

// After the duel's results, another topic starts an offline quiz at once: the room is left and the online
// state cleared on the way.
TEST(DuelFaults, ChangingTopicAfterADuelPlaysTheNewQuiz) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    ASSERT_TRUE(PlayToResults(duel));
    OnlineDevice& a = duel.a;
    a.player.Click("changeTopicButton");
    if (a.app.GetSceneManager().Find("CloseAdButton") != nullptr) {
        a.player.Click("CloseAdButton");
    }
    ASSERT_TRUE(RunBothUntil(
        {&a, &duel.b}, [&] { return a.Scene() == "Categories"; }, 3));
    EXPECT_FALSE(a.Client().IsConnected());
    EXPECT_FALSE(a.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
    a.player.Click("GeologyButton");
    ASSERT_TRUE(RunBothUntil(
        {&a, &duel.b}, [&] { return a.Scene() == "Level1" && a.player.Shown("OfflineCanvas"); }, 5));
    RunBoth({&a}, 0.5);
    EXPECT_FALSE(a.player.Shown("GameSettingCanvas"));
    EXPECT_TRUE(a.player.Interactable("ButtonA"));
}

}  // namespace
}  // namespace tallyra::test
