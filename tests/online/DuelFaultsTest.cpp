// Whole duels on a bad network: deliveries held and reordered, both countdowns running out, a click after
// the time is up, and an opponent or a server that goes, from the lobby's last second to the results.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// The questions the device showed in the duel, in order: its "Question N: text" lines from the duel's start.
std::vector<std::string> ShownQuestions(OnlineDevice& device) {
    std::vector<std::string> shown;
    bool started = false;
    for (const auto& line : device.app.GetLog().Lines()) {
        started =
            started || line.text.find("During quiz with Multiplayer player count == 2") != std::string::npos;
        if (started && line.text.rfind("Question ", 0) == 0) {
            shown.push_back(line.text);
        }
    }
    return shown;
}

// Both devices showed the same questions, every place of the duel from its first to its last once, in order.
void ExpectEveryQuestionShownInStep(Duel& duel) {
    const std::vector<std::string> a = ShownQuestions(duel.a);
    EXPECT_EQ(a, ShownQuestions(duel.b));
    std::vector<std::string> places;
    for (const std::string& line : a) {
        places.push_back(line.substr(0, line.find(':')));
    }
    std::vector<std::string> every;
    const int last = static_cast<int>(duel.a.Results().QuestionsThreshold);
    // The set-up's two question changes are behind both devices: the duel's first question is the third.
    for (int place = 3; place <= last; ++place) {
        every.push_back("Question " + std::to_string(place));
    }
    EXPECT_EQ(places, every);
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
    ASSERT_TRUE(RunBothUntil(
        {&duel.a, &duel.b}, [&] { return duel.b.Controller()->counter == first + 4; }, 6));
    duel.Both(1);
    ExpectTheSameQuestionAndScores(duel);
    EXPECT_EQ(Answers(duel.a), 4);
    EXPECT_EQ(Answers(duel.b), 1);
    ASSERT_TRUE(PlayToResults(duel));
    ExpectTheResultsAgree(duel);
    ExpectEveryQuestionShownInStep(duel);
}

INSTANTIATE_TEST_SUITE_P(ReleasedInOrder, HeldDuel, testing::Values(Release::AsSent, Release::Mixed));

// A change to one device's link, in seconds from the duel's start on both devices.
struct LinkChange {
    enum Kind { Hold, Release, Delay };
    double at;
    const char* player;
    Kind kind;
    int delayMs = 0;
};

// A pace that never answers: the countdown closes every question.
constexpr int kNever = 99;

struct Schedule {
    const char* what;
    int paceA;  // the whole seconds of a question's countdown that pass before Ayla answers
    int paceB;
    std::vector<LinkChange> changes;  // in time order
};

void PrintTo(const Schedule& schedule, std::ostream* out) {
    *out << schedule.what;
}

void Apply(Duel& duel, const LinkChange& change) {
    switch (change.kind) {
        case LinkChange::Hold:
            duel.server.Hold(change.player);
            break;
        case LinkChange::Release:
            duel.server.Release(change.player);
            break;
        case LinkChange::Delay:
            duel.server.Delay(change.player, std::chrono::milliseconds(change.delayMs));
            break;
    }
}

void AnswerAtPace(OnlineDevice& device, int pace, const std::string& button) {
    MultiPlayerGameController* controller = device.Controller();
    if (pace != kNever && controller != nullptr &&
        controller->AnswerTimer - controller->LoadingTime >= pace) {
        Answer(device, button);
    }
}

class ScheduledDuel : public testing::TestWithParam<Schedule> {};

// A duel played to the results under a schedule of held and delayed deliveries, each player answering at a
// pace of their own: both devices showed every question in the same order, none skipped, and both results
// screens show the same two scores.
TEST_P(ScheduledDuel, EveryQuestionIsShownOnBothAndTheResultsAgree) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    const Schedule& schedule = GetParam();
    const double start = duel.a.app.GetTime().Now();
    std::size_t next = 0;
    ASSERT_TRUE(RunBothUntil(
        {&duel.a, &duel.b},
        [&] {
            for (; next < schedule.changes.size() &&
                   schedule.changes[next].at <= duel.a.app.GetTime().Now() - start;
                 ++next) {
                Apply(duel, schedule.changes[next]);
            }
            AnswerAtPace(duel.a, schedule.paceA, "ButtonA");
            AnswerAtPace(duel.b, schedule.paceB, "ButtonB");
            return duel.a.Scene() == "Result" && duel.b.Scene() == "Result";
        },
        900))
        << schedule.what;
    duel.Both(0.5);
    ExpectTheResultsAgree(duel);
    ExpectEveryQuestionShownInStep(duel);
}

using Link = LinkChange;
INSTANTIATE_TEST_SUITE_P(
    Schedules, ScheduledDuel,
    testing::Values(Schedule{"Bram held while Ayla answers three",
                             0,
                             2,
                             {{0, "Bram", Link::Hold}, {6.5, "Bram", Link::Release}}},
                    Schedule{"both held while each answers its own question",
                             1,
                             2,
                             {{0.5, "Ayla", Link::Hold},
                              {0.5, "Bram", Link::Hold},
                              {4, "Ayla", Link::Release},
                              {4, "Bram", Link::Release}}},
                    Schedule{"both held, Bram's released first",
                             0,
                             1,
                             {{0, "Ayla", Link::Hold},
                              {0, "Bram", Link::Hold},
                              {3, "Bram", Link::Release},
                              {6, "Ayla", Link::Release}}},
                    Schedule{"steady delays of 1.2 s and 0.3 s",
                             1,
                             1,
                             {{0, "Ayla", Link::Delay, 1200}, {0, "Bram", Link::Delay, 300}}},
                    Schedule{"stalls in turn",
                             0,
                             2,
                             {{0, "Ayla", Link::Hold},
                              {3, "Ayla", Link::Release},
                              {3, "Bram", Link::Hold},
                              {6, "Bram", Link::Release},
                              {9, "Ayla", Link::Hold},
                              {12, "Ayla", Link::Release},
                              {12, "Bram", Link::Hold},
                              {15, "Bram", Link::Release}}},
                    Schedule{"countdowns that run out on one side of a late link",
                             kNever,
                             3,
                             {{0, "Bram", Link::Delay, 900}}}),
    [](const testing::TestParamInfo<Schedule>& info) { return "Schedule" + std::to_string(info.index); });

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

INSTANTIATE_TEST_SUITE_P(
    Ways, DuelStart,
    testing::Values(StartCase{"cut", Gone::Cut, ErrorHandlingScript::kOpponentNeverCame, 11},
                    StartCase{"left", Gone::Left, ErrorHandlingScript::kOpponentLeft, 1},
                    StartCase{"paused", Gone::Paused, ErrorHandlingScript::kOpponentNeverCame, 11}));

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
        case Leaves::ByEscape:
            going.player.Key(engine::Key::Escape);
            break;
        case Leaves::ServerStops:
            duel.server.Stop();
            break;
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

INSTANTIATE_TEST_SUITE_P(Ways, DuelEnd,
                         testing::Values(QuizCase{"the master leaves", true, Leaves::ByEscape,
                                                  ErrorHandlingScript::kOpponentLeft, true},
                                         QuizCase{"the other leaves", false, Leaves::ByEscape,
                                                  ErrorHandlingScript::kOpponentLeft, true},
                                         QuizCase{"the server stops", true, Leaves::ServerStops,
                                                  "The game server stopped.", false}));

// The texts of the held duel, with the whole seconds left.
std::string Waiting(int seconds) {
    return ErrorHandlingScript::kOpponentAway + std::to_string(seconds);
}
std::string Reconnecting(int seconds) {
    return ErrorHandlingScript::kReconnecting + std::to_string(seconds);
}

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
        {&duel.a, &duel.b},
        [&] { return !duel.a.player.Shown("DuelWaitPanel") && !duel.b.player.Shown("DuelWaitPanel"); }, 3));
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

// Bram answers the last question and his link breaks before what he sent reaches the room; he is away for
// five seconds. Once he is back his last score and close reach Ayla, so both results screens show the same
// two scores; and on Bram's screen the opponent's picture flashed once for each of Ayla's answers, none
// again for what the room delivered once more after the rejoin.
TEST(DuelRejoin, ALastAnswerLostWithTheLinkReachesTheOtherAfterTheRejoin) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    const int last = static_cast<int>(duel.a.Results().QuestionsThreshold);
    const auto onLast = [&](OnlineDevice& device, const std::string& button) {
        if (device.Controller()->counter < last) {
            Answer(device, button);
            return false;
        }
        return device.player.Interactable(button);
    };
    ASSERT_TRUE(RunBothUntil(
        {&duel.a, &duel.b},
        [&] {
            const bool ayla = onLast(duel.a, "ButtonA");
            const bool bram = onLast(duel.b, "ButtonB");
            return ayla && bram;
        },
        120));
    const int before = duel.b.Results().Player1Score;
    duel.b.sent->lost = true;
    ASSERT_TRUE(Answer(duel.b, "ButtonB"));
    const int score = duel.b.Results().Player1Score;
    ASSERT_NE(score, before);
    duel.server.SetReachable("Bram", false);
    duel.b.sent->lost = false;
    duel.Both(5);
    duel.server.SetReachable("Bram", true);
    ASSERT_TRUE(RunBothUntil(
        {&duel.a, &duel.b}, [&] { return duel.a.Scene() == "Result" && duel.b.Scene() == "Result"; }, 90));
    duel.Both(0.5);
    EXPECT_EQ(duel.a.Results().Player2Score, score);
    ExpectTheResultsAgree(duel);
    ExpectEveryQuestionShownInStep(duel);
    EXPECT_EQ(duel.b.app.GetLog().Count("Picture Shaker Called"), Answers(duel.a));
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
