// One device of a duel against a bare room client standing in for the other phone, which sends what it
// likes: the calls of a well-behaved peer, malformed ones and floods.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "sdk/room/NetworkObjectHost.h"
#include "support/OnlineDevice.h"
#include "support/TestApp.h"

namespace tallyra::test {
namespace {

namespace room = sdk::room;

// The other phone, reduced to its room client: it notes the networked objects it is told of.
struct BarePeer : room::NetworkObjectHost {
    explicit BarePeer(room::InMemoryRoomServer& server)
        : client(test.app.GetMainThreadQueue(), test.app.GetLog(), server.Transports()) {
        test.app.GetLog().SetEcho(false);
        client.SetNickName("Cora");
        client.SetNetworkObjectHost(this);
    }
    void CreateNetworkObject(const room::NetworkObject& object) override {
        objects[object.prefab] = object.viewId;
        if (object.prefab == "Canvas") {
            client.RegisterView(object.viewId, [this](const room::RemoteCall& call) {
                if (call.name == "SelectionDelayMultiPlayer" && call.arguments.size() == 1) {
                    advances.push_back(std::get<std::int32_t>(call.arguments[0]));
                }
            });
        }
    }
    void RemoveNetworkObject(int viewId) override {
        std::erase_if(objects, [&](auto& e) { return e.second == viewId; });
    }

    TestApp test;
    room::RoomClient client;
    std::map<std::string, int> objects;
    // The positions the device's advance calls closed, as they reached this peer.
    std::vector<int> advances;
};

// Where a duel's first question sits in the shared order.
constexpr int kFirstDuelPosition = 2;

struct PeerDuel {
    // askForCanvas: the peer asks the master client for the canvas at once, as the first player's presence
    // does; otherwise it only makes its own presence object and leaves the asking to the game.
    explicit PeerDuel(bool askForCanvas = true) {
        device.EnterLobby();
        RunBoth({&device}, 3);
        const room::Room* joined = device.Client().CurrentRoom();
        if (joined == nullptr) {
            return;
        }
        peer.client.Connect(Lobby2ManagerScript::Version);
        Run(0.2);
        peer.client.JoinRoom(joined->name);
        Run(0.2);
        // What the peer's lobby would say on entering: both count down from 5.
        peer.client.Call(2, "IncreaseLoadingTime", room::Target::All);
        if (!RunUntil([&] { return peer.objects.contains("Player"); }, 10)) {
            return;
        }
        if (!askForCanvas) {
            ready = peer.client.Instantiate("Player", {}, {}) != 0;
            return;
        }
        // The peer's presence completes the pair on the device's side too.
        peer.client.Call(peer.objects["Player"], "InstantiateCanvas", room::Target::MasterClient);
        if (!RunUntil([&] { return peer.objects.contains("Canvas") && device.Controller() != nullptr; }, 5)) {
            return;
        }
        // The peer's order; the device, the room's first player, plays its own.
        std::vector<std::int32_t> order(static_cast<std::size_t>(device.Controller()->QuestionsArrayLength));
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<std::int32_t>(i);
        }
        Send("SynchonizeRandomIndexes", {order});
        ready = RunUntil([&] { return Shown() == kFirstDuelPosition; }, 5);
    }

    // The position in the shared order of the question the device shows.
    int Shown() { return device.Controller() != nullptr ? device.Controller()->counter - 1 : -1; }

    void Run(double seconds) {
        RunUntil([] { return false; }, seconds);
    }
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) {
                return true;
            }
            device.app.Frame();
            peer.test.app.Frame();
        }
        return done();
    }
    void Send(const std::string& name, room::Arguments arguments) {
        peer.client.Call(peer.objects["Canvas"], name, room::Target::OthersBuffered, std::move(arguments));
    }

    room::InMemoryRoomServer server;
    OnlineDevice device{server, "Ayla"};
    BarePeer peer{server};
    bool ready = false;
};

// The opponent is "Guest" and three digits until a name comes; a score with an empty name keeps it.
TEST(DuelPeer, ThePlaceholderNameStandsUntilANameArrives) {
    PeerDuel duel;
    ASSERT_TRUE(duel.ready);
    const std::string placeholder = duel.device.player.Text("Player2NameText");
    std::smatch digits;
    ASSERT_TRUE(std::regex_match(placeholder, digits, std::regex("Guest([0-9]{3})"))) << placeholder;
    EXPECT_GE(std::stoi(digits[1]), 100);
    EXPECT_LE(std::stoi(digits[1]), 998);

    duel.Send("ReceivePlayer2Score", {std::string(), 40});
    duel.Run(0.2);
    EXPECT_EQ(duel.device.Results().Player2Score, 40);
    EXPECT_EQ(duel.device.player.Text("Player2NameText"), placeholder);
    EXPECT_EQ(duel.device.player.Text("Player2ScoreText"), "40");

    duel.Send("ReceivePlayer2Score", {std::string("Cora"), 12});
    duel.Run(0.2);
    EXPECT_EQ(duel.device.player.Text("Player2NameText"), "Cora");
    EXPECT_EQ(duel.device.Results().Player2Name, "Cora");
    EXPECT_EQ(duel.device.Results().Player2Score, 12);
}

int Canvases(OnlineDevice& device) {
    return static_cast<int>(device.app.GetSceneManager().FindGameObjectsWithTag("Canvas").size());
}

// Nobody asked for the shared canvas: the second player's presence asks again after 7 seconds, and a
// repeated request makes no second canvas.
TEST(DuelPeer, TheSecondPlayersPresenceAsksAgainAfter7Seconds) {
    PeerDuel duel(false);
    ASSERT_TRUE(duel.ready);
    duel.Run(5);
    EXPECT_EQ(Canvases(duel.device), 0);
    EXPECT_TRUE(duel.RunUntil([&] { return Canvases(duel.device) == 1; }, 3));
    duel.Run(0.5);
    ASSERT_TRUE(duel.peer.objects.contains("Canvas"));
    duel.peer.client.Call(1001, "InstantiateCanvas", room::Target::MasterClient);
    duel.Run(0.5);
    EXPECT_EQ(Canvases(duel.device), 1);
    EXPECT_TRUE(duel.device.Logged("InstantiateCanvas: the shared canvas exists already"));
}

struct BadCall {
    const char* name;
    room::Arguments arguments;
};

class DuelPeerBadCall : public testing::TestWithParam<BadCall> {};

// A call of the wrong kinds, or an order that is not an order of the table, is dropped with a log line:
// the question, the order and the scores stay as they were.
TEST_P(DuelPeerBadCall, IsDroppedAndChangesNothing) {
    PeerDuel duel;
    ASSERT_TRUE(duel.ready);
    MultiPlayerGameController& quiz = *duel.device.Controller();
    const std::vector<int> order = quiz.RandomIndexes;
    const int counter = quiz.counter;
    const std::string question = duel.device.player.Text("Question");
    const int opponentScore = duel.device.Results().Player2Score;
    duel.device.app.GetLog().Clear();

    duel.Send(GetParam().name, GetParam().arguments);
    duel.Run(1.5);
    EXPECT_TRUE(duel.device.Logged("dropped")) << GetParam().name;
    EXPECT_EQ(quiz.RandomIndexes, order);
    EXPECT_EQ(quiz.counter, counter);
    EXPECT_EQ(duel.device.player.Text("Question"), question);
    EXPECT_EQ(duel.device.Results().Player2Score, opponentScore);
    EXPECT_FALSE(duel.device.player.Shown("ConnectionFailedPanel"));
}

std::vector<std::int32_t> Repeated() {
    return std::vector<std::int32_t>(33, 0);
}
std::vector<std::int32_t> OutOfTable() {
    std::vector<std::int32_t> order(33);
    for (int i = 0; i < 33; ++i) {
        order[i] = i + 1;
    }
    return order;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DuelPeerBadCall,
    testing::Values(
        BadCall{"SynchonizeRandomIndexes", {Repeated()}}, BadCall{"SynchonizeRandomIndexes", {OutOfTable()}},
        BadCall{"SynchonizeRandomIndexes", {std::vector<std::int32_t>{0, 1, 2}}},
        BadCall{"SynchonizeRandomIndexes", {std::string("0,1,2")}}, BadCall{"SynchonizeRandomIndexes", {}},
        BadCall{"ReceivePlayer2Score", {7, std::string("Cora")}},
        BadCall{"ReceivePlayer2Score", {std::string("Cora")}}, BadCall{"SelectionDelayMultiPlayer", {}},
        BadCall{"SelectionDelayMultiPlayer", {std::string("2")}}, BadCall{"SelectionDelayMultiPlayer", {-1}},
        BadCall{"SelectionDelayMultiPlayer", {25}}, BadCall{"SelectionDelayMultiPlayer", {2, 3}},
        BadCall{"PictureShaker", {std::string("Blue")}}, BadCall{"PictureShaker", {5}},
        BadCall{"ReceivePlayer2fbPicUrl", {std::string("http://x")}}, BadCall{"Explode", {}}));

struct AdvanceCase {
    const char* what;
    std::vector<int> closed;  // the positions the peer's advance calls close, in order
    int shown;                // the question the device shows after them
};

class DuelPeerAdvance : public testing::TestWithParam<AdvanceCase> {};

// Each advance call names the question it closes: one close moves the device on once however often it
// comes, a close of a question it has left changes nothing, and closes of later questions bring it, one
// question a second and none skipped, to the question after the last of them, which takes an answer.
TEST_P(DuelPeerAdvance, TheDeviceShowsTheQuestionAfterTheLastClosedOne) {
    PeerDuel duel;
    ASSERT_TRUE(duel.ready);
    const int first = duel.Shown();
    duel.device.app.GetLog().Clear();
    for (int position : GetParam().closed) {
        duel.Send("SelectionDelayMultiPlayer", {position});
    }
    duel.Run(1.5 + std::max(0, GetParam().shown - first - 1));
    EXPECT_EQ(duel.Shown(), GetParam().shown) << GetParam().what;
    for (int position = first + 1; position <= GetParam().shown; ++position) {
        EXPECT_EQ(duel.device.app.GetLog().Count("Question " + std::to_string(position + 1) + ": "), 1)
            << GetParam().what << ", position " << position;
    }
    EXPECT_EQ(duel.device.player.Text("Remaining_Questions"), std::to_string(25 - GetParam().shown) + "/25");
    EXPECT_TRUE(duel.device.player.Interactable("ButtonA"));
    EXPECT_FALSE(duel.device.player.Shown("ConnectionFailedPanel"));
}

INSTANTIATE_TEST_SUITE_P(
    Closes, DuelPeerAdvance,
    testing::Values(AdvanceCase{"one close", {2}, 3}, AdvanceCase{"the same close twice", {2, 2}, 3},
                    AdvanceCase{"earlier questions", {0, 1}, 2},
                    AdvanceCase{"four questions in a burst", {2, 3, 4, 5}, 6},
                    AdvanceCase{"a later question alone", {5}, 6},
                    AdvanceCase{"a burst, then a repeat of its first", {2, 3, 4, 5, 2}, 6}));

// A flood of advance calls for the question shown closes that question once, and the device plays on with
// the latest score.
TEST(DuelPeer, AFloodOfAdvanceCallsForOneQuestionMovesOnOnce) {
    PeerDuel duel;
    ASSERT_TRUE(duel.ready);
    for (int i = 0; i < 250; ++i) {
        duel.Send("SelectionDelayMultiPlayer", {kFirstDuelPosition});
        duel.Send("ReceivePlayer2Score", {std::string("Cora"), i});
    }
    duel.Run(1.5);
    ASSERT_NE(duel.device.Controller(), nullptr);
    EXPECT_EQ(duel.Shown(), kFirstDuelPosition + 1);
    EXPECT_EQ(duel.device.Results().Player2Score, 249);
    EXPECT_EQ(duel.device.Scene(), "Level1");
    EXPECT_FALSE(duel.device.player.Shown("ConnectionFailedPanel"));
    // The device's own close of the next question goes out naming it.
    duel.device.player.Click("ButtonA");
    EXPECT_TRUE(
        duel.RunUntil([&] { return duel.peer.advances == std::vector<int>{kFirstDuelPosition + 1}; }, 1));
}

}  // namespace
}  // namespace tallyra::test
