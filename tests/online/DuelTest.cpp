#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkIdentity.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "support/OnlineDevice.h"
#include "tests/online/DuelFixture.h"

namespace tallyra::test {
namespace {

class DuelOrder : public testing::TestWithParam<bool> {};

// Whichever device started first, both display the same questions in the same order, one shared canvas.
TEST_P(DuelOrder, BothDevicesShowTheSameQuestionSequence) {
    Duel duel(GetParam());
    ASSERT_TRUE(duel.started);
    EXPECT_EQ(duel.a.app.GetSceneManager().FindGameObjectsWithTag("Canvas").size(), 1u);
    EXPECT_EQ(duel.b.app.GetSceneManager().FindGameObjectsWithTag("Canvas").size(), 1u);
    EXPECT_EQ(duel.a.Controller()->RandomIndexes, duel.b.Controller()->RandomIndexes);
    for (int question = 0; question < 4; ++question) {
        ASSERT_EQ(Duel::Question(duel.a), Duel::Question(duel.b)) << "question " << question;
        // One device answers; the advance call brings the next question to both.
        OnlineDevice& answering = question % 2 == 0 ? duel.a : duel.b;
        const std::string before = Duel::Question(answering);
        answering.player.Click("ButtonA");
        duel.Both(1.5);
        EXPECT_NE(Duel::Question(answering), before);
    }
    EXPECT_EQ(duel.a.Controller()->counter, duel.b.Controller()->counter);
}

INSTANTIATE_TEST_SUITE_P(WhoStartsFirst, DuelOrder, testing::Values(true, false));

// Both players answer in the same frame, before either advance call is back: both calls close the same
// question, so both devices move on once and show the same question; each answer counts once.
TEST(Duel, BothAnsweringOneQuestionMovesBothDevicesAlike) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    const int before = duel.a.Controller()->counter;
    ASSERT_EQ(duel.b.Controller()->counter, before);
    duel.a.player.Click("ButtonA");
    duel.b.player.Click("ButtonB");
    duel.Both(3);
    EXPECT_EQ(duel.a.Controller()->counter, before + 1);
    EXPECT_EQ(duel.b.Controller()->counter, before + 1);
    EXPECT_EQ(
        duel.a.Results().CorrectAnswersCounter + static_cast<float>(duel.a.Results().WrongAnswersCounter), 1);
    EXPECT_EQ(
        duel.b.Results().CorrectAnswersCounter + static_cast<float>(duel.b.Results().WrongAnswersCounter), 1);
    EXPECT_EQ(Duel::Question(duel.a), Duel::Question(duel.b));
    EXPECT_EQ(duel.a.Results().Player2Score, duel.b.Results().Player1Score);
    EXPECT_EQ(duel.b.Results().Player2Score, duel.a.Results().Player1Score);
}

// After each question change each device holds, and shows, the other's latest score and name.
TEST(Duel, EachDeviceHoldsTheOthersLatestScore) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    for (int round = 0; round < 4; ++round) {
        OnlineDevice& answering = round % 2 == 0 ? duel.a : duel.b;
        answering.player.Click(round < 2 ? "ButtonA" : "ButtonD");
        duel.Both(1.5);
        EXPECT_EQ(duel.a.Results().Player2Score, duel.b.Results().Player1Score);
        EXPECT_EQ(duel.b.Results().Player2Score, duel.a.Results().Player1Score);
        EXPECT_EQ(duel.a.player.Text("Player2ScoreText"), std::to_string(duel.b.Results().Player1Score));
    }
    EXPECT_NE(duel.a.Results().Player1Score, 0);
    EXPECT_NE(duel.b.Results().Player1Score, 0);
    EXPECT_EQ(duel.a.player.Text("Player2NameText"), "Bram");
    EXPECT_EQ(duel.b.player.Text("Player2NameText"), "Ayla");
}

// Every connection drops at once: both devices take their seats back by themselves and play on from the
// question they showed, on the one shared canvas.
TEST(Duel, DroppedConnectionsAreTakenBackOnBothDevices) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    const int question = duel.a.Controller()->counter;
    duel.server.DropAllConnections();
    duel.Both(2);
    for (OnlineDevice* device : {&duel.a, &duel.b}) {
        EXPECT_FALSE(device->player.Shown("ConnectionFailedPanel"));
        EXPECT_FALSE(device->player.Shown("DuelWaitPanel"));
        EXPECT_TRUE(device->Client().InRoom());
        EXPECT_EQ(device->Controller()->counter, question);
        EXPECT_EQ(device->app.GetSceneManager().FindGameObjectsWithTag("Canvas").size(), 1u);
    }
    EXPECT_EQ(Duel::Question(duel.a), Duel::Question(duel.b));
    duel.a.player.Click("ButtonA");
    duel.Both(1.5);
    EXPECT_EQ(duel.a.Controller()->counter, question + 1);
    EXPECT_EQ(duel.b.Controller()->counter, question + 1);
}

// A device whose frames follow the wall clock loads the category off its main thread, behind its set-up
// canvas, in frames of its own: the room's calls that come meanwhile wait for the load, and both devices
// play the same questions in the same order.
TEST(Duel, ADeviceThatLoadsOverSeveralFramesPlaysTheSameQuestions) {
    OnlineDevice* clockOwner = nullptr;
    sdk::room::InMemoryRoomServer server{{}, RoomClockOf(clockOwner)};
    OnlineDevice a{server, "Ayla"};
    OnlineDevice b{server, "Bram", true};
    clockOwner = &a;
    a.EnterLobby();
    RunBoth({&a, &b}, 3);
    b.EnterLobby();
    bool loadingSeen = false;
    ASSERT_TRUE(RunBothUntil(
        {&a, &b},
        [&] {
            MultiPlayerGameController* controller = b.Controller();
            if (controller != nullptr && controller->Started() && b.player.Text("Question").empty()) {
                loadingSeen = loadingSeen || b.player.Shown("GameSettingCanvas");
            }
            return Duel::Playing(a) && Duel::Playing(b);
        },
        30));
    EXPECT_TRUE(loadingSeen);
    EXPECT_EQ(a.Controller()->RandomIndexes, b.Controller()->RandomIndexes);
    for (int question = 0; question < 2; ++question) {
        ASSERT_EQ(Duel::Question(a), Duel::Question(b)) << "question " << question;
        OnlineDevice& answering = question % 2 == 0 ? a : b;
        const std::string before = Duel::Question(answering);
        answering.player.Click("ButtonA");
        RunBoth({&a, &b}, 1.5);
        EXPECT_NE(Duel::Question(answering), before);
    }
    EXPECT_EQ(a.Controller()->counter, b.Controller()->counter);
}

}  // namespace
}  // namespace tallyra::test
