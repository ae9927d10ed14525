// The matchmaking lobby on two phones: who meets whom, how long each waits, and what the quiz makes of it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "menus/LoadingPanel.h"
#include "net/room/Protocol.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "sdk/room/Transport.h"
#include "support/OnlineDevice.h"

namespace tallyra::test {
namespace {

int Countdown(OnlineDevice& device) {
    engine::Object* panel = device.app.GetSceneManager().FindAny("LoadingPanel");
    return panel != nullptr ? panel->GetComponent<LoadingPanel>()->LoadingTime : -1000;
}

int CountAtStart(OnlineDevice& device) {
    return device.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution;
}

bool InQuiz(OnlineDevice& device) {
    return device.Scene() == "Level1" && device.Controller() != nullptr;
}

// Room-list updates every 2 seconds of the first device's clock, as a busy service sends them: a room made
// this moment is not yet listed on the other device.
net::room::RoomCoreOptions EveryTwoSeconds() {
    net::room::RoomCoreOptions options;
    options.lobbyUpdateInterval = std::chrono::seconds(2);
    return options;
}

struct Lobby {
    explicit Lobby(bool slowLobbyUpdates = false)
        : first(&a),
          server(slowLobbyUpdates ? EveryTwoSeconds() : net::room::RoomCoreOptions{},
                 slowLobbyUpdates ? RoomClockOf(first) : sdk::room::InMemoryRoomServer::ClockFunction{}) {}
    OnlineDevice* first = nullptr;
    sdk::room::InMemoryRoomServer server;
    OnlineDevice a{server, "Ayla"};
    OnlineDevice b{server, "Bram"};
};

// Alone for the whole wait: the quiz starts at 45 seconds against computer opponent 2, and the device's
// answers send no remote call.
TEST(LobbyMatch, ALonePlayerPlaysTheComputerAfter45Seconds) {
    Lobby lobby;
    OnlineDevice& a = lobby.a;
    a.EnterLobby();
    RunBoth({&a}, 3);
    EXPECT_TRUE(a.player.Shown("LoadingPanel"));
    EXPECT_EQ(Countdown(a), 45 - 1);
    RunBoth({&a}, 40);
    EXPECT_EQ(a.Scene(), "Lobby2Scene");
    ASSERT_TRUE(RunBothUntil(
        {&a}, [&] { return InQuiz(a); }, 6));
    RunBoth({&a}, 0.5);
    EXPECT_EQ(CountAtStart(a), 1);
    EXPECT_FALSE(a.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
    EXPECT_TRUE(a.player.Shown("Bot2NameContaniner"));
    EXPECT_FALSE(a.Client().CurrentRoom()->open);

    const auto callsBefore = a.sent->Names().size();
    a.player.Click("ButtonA");
    RunBoth({&a}, 2);
    EXPECT_EQ(a.sent->Names().size(), callsBefore);
    EXPECT_EQ(a.Controller()->counter, 2);
}

// The countdown shows the whole seconds left: 45 as the panel comes up, then one less each time another
// whole second of the wait has passed, the shown text always the count itself.
TEST(LobbyMatch, TheCountdownShowsEachSecondOfTheWaitAsItPasses) {
    Lobby lobby;
    OnlineDevice& a = lobby.a;
    a.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&a}, [&] { return a.Scene() == "Lobby2Scene" && a.player.Shown("LoadingPanel"); }, 5));
    EXPECT_EQ(a.player.Text("Timer"), "45");
    for (int second = 1; second <= 5; ++second) {
        RunBoth({&a}, 1 - 1.0 / 60);
        EXPECT_EQ(a.player.Text("Timer"), std::to_string(45 - second + 1))
            << "a frame before second " << second;
        RunBoth({&a}, 1.0 / 60);
        EXPECT_EQ(a.player.Text("Timer"), std::to_string(45 - second)) << "at second " << second;
        EXPECT_EQ(Countdown(a), 45 - second);
    }
}

// A second player entering while the first one's countdown shows 30 restarts both at 5; both start the
// quiz with two players.
TEST(LobbyMatch, ASecondPlayerAt30RestartsBothCountdownsAt5) {
    Lobby lobby;
    lobby.a.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a}, [&] { return Countdown(lobby.a) == 30; }, 20));
    lobby.b.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a, &lobby.b}, [&] { return Countdown(lobby.b) == 5; }, 5));
    RunBoth({&lobby.a, &lobby.b}, 0.1);
    EXPECT_LE(Countdown(lobby.a), 5);
    EXPECT_TRUE(lobby.a.player.Shown("LoadingPanel"));
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a, &lobby.b}, [&] { return InQuiz(lobby.a) && InQuiz(lobby.b); }, 7));
    EXPECT_EQ(CountAtStart(lobby.a), 2);
    EXPECT_EQ(CountAtStart(lobby.b), 2);
}

// The restart at 5 shows on the first player's countdown in the frame it is made, not a second later.
TEST(LobbyMatch, TheRestartAt5ShowsAtOnce) {
    Lobby lobby;
    lobby.a.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a}, [&] { return Countdown(lobby.a) == 30; }, 20));
    EXPECT_EQ(lobby.a.player.Text("Timer"), "30");
    lobby.b.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a, &lobby.b}, [&] { return Countdown(lobby.a) == 5; }, 5));
    EXPECT_EQ(lobby.a.player.Text("Timer"), "5");
}

// The second player leaves during the final countdown: the first starts alone and plays the computer.
TEST(LobbyMatch, TheSecondPlayerLeavingInTheFinalCountdown) {
    Lobby lobby;
    lobby.a.EnterLobby();
    RunBoth({&lobby.a}, 3);
    lobby.b.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a, &lobby.b}, [&] { return Countdown(lobby.a) == 3; }, 8));
    lobby.b.player.Key(engine::Key::Escape);
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a, &lobby.b}, [&] { return InQuiz(lobby.a); }, 5));
    RunBoth({&lobby.a, &lobby.b}, 0.5);
    EXPECT_EQ(CountAtStart(lobby.a), 1);
    EXPECT_FALSE(lobby.a.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate);
    EXPECT_TRUE(lobby.a.player.Shown("OfflineCanvas"));
    EXPECT_EQ(lobby.b.Scene(), "MainMenu");
}

// Two phones that search at the same moment, neither seeing the other's room yet, meet all the same: the
// service seats the second one's new room in the first one's, and both start the duel.
TEST(LobbyMatch, TwoSearchesAtTheSameMomentMeet) {
    Lobby lobby(true);
    lobby.a.EnterLobby();
    lobby.b.EnterLobby();
    RunBoth({&lobby.a, &lobby.b}, 3);
    ASSERT_NE(lobby.a.Client().CurrentRoom(), nullptr);
    ASSERT_NE(lobby.b.Client().CurrentRoom(), nullptr);
    EXPECT_EQ(lobby.a.Client().CurrentRoom()->name, lobby.b.Client().CurrentRoom()->name);
    EXPECT_EQ(lobby.server.RoomCount(), 1u);
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a, &lobby.b}, [&] { return InQuiz(lobby.a) && InQuiz(lobby.b); }, 10));
    EXPECT_EQ(CountAtStart(lobby.a), 2);
    EXPECT_EQ(CountAtStart(lobby.b), 2);
}

// Ten phones start searching within 50 ms: they end in five rooms of two and start five duels.
TEST(LobbyMatch, TenSimultaneousSearchersFormFiveDuels) {
    sdk::room::InMemoryRoomServer server;
    std::vector<std::unique_ptr<OnlineDevice>> phones;
    Devices devices;
    for (int i = 0; i < 10; ++i) {
        phones.push_back(std::make_unique<OnlineDevice>(server, "Player" + std::to_string(i)));
        devices.push_back(phones.back().get());
    }
    // Within 50 ms: four phones a frame for three frames.
    for (int i = 0; i < 10; ++i) {
        devices[static_cast<std::size_t>(i)]->EnterLobby();
        if (i % 4 == 3) {
            FrameEach(devices);
        }
    }
    ASSERT_TRUE(RunBothUntil(
        devices,
        [&] {
            for (OnlineDevice* device : devices) {
                if (!InQuiz(*device)) {
                    return false;
                }
            }
            return true;
        },
        15));
    std::map<std::string, int> seated;
    for (OnlineDevice* device : devices) {
        EXPECT_EQ(CountAtStart(*device), 2) << device->Client().NickName();
        ASSERT_NE(device->Client().CurrentRoom(), nullptr);
        ++seated[device->Client().CurrentRoom()->name];
    }
    EXPECT_EQ(seated.size(), 5u);
    for (const auto& [room, players] : seated) {
        EXPECT_EQ(players, 2) << room;
    }
}

// A room whose quiz has started is closed: a later search passes it by and makes a room of its own.
TEST(LobbyMatch, AClosedRoomIsNeverAskedFor) {
    Lobby lobby;
    lobby.a.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a}, [&] { return InQuiz(lobby.a); }, 50));
    const std::string closedRoom = lobby.a.Client().CurrentRoom()->name;
    lobby.b.EnterLobby();
    RunBoth({&lobby.a, &lobby.b}, 3);
    ASSERT_NE(lobby.b.Client().CurrentRoom(), nullptr);
    EXPECT_NE(lobby.b.Client().CurrentRoom()->name, closedRoom);
    EXPECT_EQ(lobby.b.Client().CurrentRoom()->PlayerCount(), 1);
    EXPECT_EQ(lobby.a.Client().CurrentRoom()->PlayerCount(), 1);
}

// 89 connections that speak the protocol by hand hold every name the lobby's search draws, Room1 to Room89,
// in listed rooms that no search can enter: closed, or open and full with a second squatter in each.
enum class Squat { Closed, Full };

struct Squatters {
    Squatters(sdk::room::InMemoryRoomServer& server, Squat squat) {
        namespace room = net::room;
        for (int i = 1; i <= 89; ++i) {
            const std::string name = "Room" + std::to_string(i);
            room::RoomOptions options;
            options.maxPlayers = 2;
            sdk::room::Transport& maker = Speak(server, {room::msg::CreateRoom{name, options}});
            if (squat == Squat::Closed) {
                maker.Send(room::Encode(room::ClientMessage{room::msg::SetRoomOpen{false}}));
            } else {
                Speak(server, {room::msg::JoinRoom{name}});
            }
        }
    }
    // One more connection, greeted, that then sends `messages`.
    sdk::room::Transport& Speak(sdk::room::InMemoryRoomServer& server,
                                const std::vector<net::room::ClientMessage>& messages) {
        namespace room = net::room;
        auto transport = server.Transports()();
        transport->Open(
            {[] {}, [](const std::string&) {}, [](std::vector<std::uint8_t>) {}, [](const std::string&) {}});
        transport->Send(room::Encode(room::ClientMessage{
            room::msg::Hello{room::kProtocolVersion, Lobby2ManagerScript::Version, "Squatter"}}));
        for (const room::ClientMessage& message : messages) {
            transport->Send(room::Encode(message));
        }
        held.push_back(std::move(transport));
        return *held.back();
    }
    std::vector<std::unique_ptr<sdk::room::Transport>> held;
};

// With every name the search draws taken, and the rooms listed first never taking a player, the first
// player's room gets a name the service makes and the second player's search finds it: both start the duel.
class SquattedLobby : public testing::TestWithParam<Squat> {};

TEST_P(SquattedLobby, TwoPlayersStillMeet) {
    Lobby lobby;
    Squatters squatters(lobby.server, GetParam());
    ASSERT_EQ(lobby.server.RoomCount(), 89u);
    lobby.a.EnterLobby();
    RunBoth({&lobby.a, &lobby.b}, 2);
    lobby.b.EnterLobby();
    ASSERT_TRUE(RunBothUntil(
        {&lobby.a, &lobby.b}, [&] { return InQuiz(lobby.a) && InQuiz(lobby.b); }, 20));
    EXPECT_EQ(CountAtStart(lobby.a), 2);
    EXPECT_EQ(CountAtStart(lobby.b), 2);
    ASSERT_NE(lobby.a.Client().CurrentRoom(), nullptr);
    ASSERT_NE(lobby.b.Client().CurrentRoom(), nullptr);
    EXPECT_EQ(lobby.a.Client().CurrentRoom()->name, lobby.b.Client().CurrentRoom()->name);
    EXPECT_EQ(lobby.a.Client().CurrentRoom()->name.rfind("room-", 0), 0u);
    EXPECT_EQ(lobby.server.RoomCount(), 90u);
}

INSTANTIATE_TEST_SUITE_P(LobbyMatch, SquattedLobby, testing::Values(Squat::Closed, Squat::Full),
                         [](const testing::TestParamInfo<Squat>& info) {
                             return info.param == Squat::Closed ? std::string("Closed") : std::string("Full");
                         });

}  // namespace
}  // namespace tallyra::test
