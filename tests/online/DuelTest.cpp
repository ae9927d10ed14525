#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkIdentity.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "support/OnlineDevice.h"

namespace tallyra::test {
namespace {

// Two phones that meet through the lobby: `first` enters it, then `second` a few seconds later; both
// play on until the shared quiz canvas shows its first question on each.
struct Duel {
    explicit Duel(bool aFirst = true) {
        OnlineDevice& first = aFirst ? a : b;
        OnlineDevice& second = aFirst ? b : a;
        first.EnterLobby();
        RunBoth({&a, &b}, 3);
        second.EnterLobby();
        started = RunBothUntil(
            {&a, &b}, [&] { return Playing(a) && Playing(b); }, 30);
    }

    // The shared canvas is shown and its quiz has taken both orders.
    static bool Playing(OnlineDevice& device) {
        engine::Object* canvas = device.app.GetSceneManager().Find("Canvas");
        return canvas != nullptr && canvas->ActiveInHierarchy() && device.Controller() != nullptr &&
               device.Controller()->counter >= 3 && !device.player.Shown("GameSettingCanvas");
    }

    static std::string Question(OnlineDevice& device) { return device.player.Text("Question"); }

    void Both(double seconds) { RunBoth({&a, &b}, seconds); }

    sdk::room::InMemoryRoomServer server;
    OnlineDevice a{server, "Ayla"};
    OnlineDevice b{server, "Bram"};
    bool started = false;
};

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
    EXPECT_EQ(duel.a.Results().CorrectAnswersCounter + static_cast<float>(duel.a.Results().WrongAnswersCounter), 1);
    EXPECT_EQ(duel.b.Results().CorrectAnswersCounter + static_cast<float>(duel.b.Results().WrongAnswersCounter), 1);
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

// The master client leaves during the duel: the room takes its canvas away and the other device shows the
// failure panel.
TEST(Duel, TheMasterLeavingShowsTheFailurePanelOnTheOther) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    OnlineDevice& master = duel.a.Client().IsMasterClient() ? duel.a : duel.b;
    OnlineDevice& other = &master == &duel.a ? duel.b : duel.a;
    EXPECT_FALSE(other.player.Shown("ConnectionFailedPanel"));
    master.Client().Disconnect();
    duel.Both(1);
    EXPECT_EQ(other.app.GetSceneManager().Find("Canvas"), nullptr);
    EXPECT_TRUE(other.player.Shown("ConnectionFailedPanel"));
    other.player.Click("BackToMainMenuButton");
    other.player.UntilScene("MainMenu", 5);
}

// A dropped connection hides the quiz canvas and shows the failure panel, on both devices.
TEST(Duel, ADroppedConnectionHidesTheCanvas) {
    Duel duel;
    ASSERT_TRUE(duel.started);
    duel.server.DropAllConnections();
    duel.Both(0.5);
    for (OnlineDevice* device : {&duel.a, &duel.b}) {
        EXPECT_TRUE(device->player.Shown("ConnectionFailedPanel"));
        engine::Object* canvas = device->app.GetSceneManager().FindAny("Canvas");
        EXPECT_TRUE(canvas == nullptr || !canvas->ActiveInHierarchy());
    }
}

}  // namespace
}  // namespace tallyra::test
