// The room client against the room core, in memory and over TCP and TLS to the real tallyra-server: the
// same behaviours on every wire.
#include <gtest/gtest.h>

#include <asio.hpp>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "sdk/room/RoomClient.h"
#include "sdk/room/TcpTransport.h"
#include "support/FreePort.h"
#include "support/TcpProxy.h"
#include "support/TestCertificate.h"
#include "support/UntilAnswered.h"
#include "tests/sdk/room/RoomDevice.h"

namespace {

namespace room = sdk::room;
using tallyra::test::RefusingLoopbackPort;
using tallyra::test::RoomDevice;
using tallyra::test::ServerProcess;
using tallyra::test::TestCertificate;
using tallyra::test::UntilAnswered;

// Runs one set of room-client behaviours over three wires chosen by the test parameter, then
// checks refused certificates, dead servers, keep-alive pings and a broken link over real sockets
// alone. The fixture starts the server that the parameter asks for, hands out devices bound to it
// and keeps them in one list, so that a single loop can frame them together. A test sends requests
// through a device's client, then runs frames until the events, calls or room state recorded on
// the devices match. Answers are therefore awaited and not expected right after a request, except
// where a test checks that something happens locally at once.
enum class Wire { InMemory, Tcp, Tls };

// TLS to a server, trusting only `caFile`.
room::TcpTransport::Options Tls(const std::string& caFile) {
    room::TcpTransport::Options options;
    options.tls = true;
    options.caFile = caFile;
    return options;
}

// Two seats make a room full with its second player, which the refusal test needs for "full" and
// the matchmaking test needs for pairs. Only the client that creates the room has these options
// applied; later joiners pass their own or the defaults.
room::RoomOptions TwoPlayers(bool listed = true) {
    room::RoomOptions options;
    options.listed = listed;
    options.maxPlayers = 2;
    return options;
}

// SetUp fills exactly one of server_ and memory_, and the other helpers tell the wires apart by
// whether server_ is set. A new wire with neither pointer set would make Transports() dereference
// null.
class RoomClientTest : public ::testing::TestWithParam<Wire> {
protected:
    void SetUp() override {
        if (GetParam() == Wire::Tcp) {
            server_ = std::make_unique<ServerProcess>();
        } else if (GetParam() == Wire::Tls) {
            server_ = std::make_unique<ServerProcess>(certificate_.ServerArgs());
        } else {
            memory_ = std::make_unique<room::InMemoryRoomServer>();
        }
    }

    // The factory is bound to whichever server SetUp made, so it can't be asked for earlier. On
    // TLS the server's own certificate is handed over as the CA file: it is self-signed, so
    // trusting it is what lets the handshake verify.
    room::TransportFactory Transports() {
        if (!server_) {
            return memory_->Transports();
        }
        return server_->Tls() ? room::TcpTransportTo(server_->Host(), server_->RoomPort(),
                                                     Tls(server_->TlsCertificate()))
                              : room::TcpTransportTo(server_->Host(), server_->RoomPort());
    }

    // Makes a device without connecting it. Tests start here when a listener or the scene setting
    // has to be in place before the join, because buffered calls can arrive as soon as the room is
    // entered.
    RoomDevice& Device(const std::string& name) {
        devices_.push_back(std::make_unique<RoomDevice>(Transports(), name));
        return *devices_.back();
    }

    // Frames on every device until the condition holds (at most 30 seconds of real time: a loaded machine
    // may hold the server's answers back for seconds).
    bool RunUntil(const std::function<bool()>& done) {
        // The steady clock keeps the limit independent of changes to the system time. The
        // condition is looked at only after a full round of frames, so even one that already holds
        // costs each device a frame.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (auto& device : devices_) {
                device->Frame();
            }
            if (done()) {
                return true;
            }
            // A real server works in another process and needs real time to answer, so the loop
            // yields half a millisecond between rounds. In memory there is no such process, and
            // sleeping would only slow the test.
            if (server_) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        return false;
    }
    // A few more frames, for what should not happen to have had its chance.
    void Settle() {
        // The condition counts its own checks and turns true once the count passes the limit: 6
        // rounds in memory, 101 against a real server. With 100 sleeps of 500 microseconds between
        // those, that is at least 50 ms for an unwanted message to show up.
        int frames = 0;
        RunUntil([&] { return ++frames > (server_ ? 100 : 5); });
    }

    // The checks are EXPECT because gtest's ASSERT needs a function returning void, so after a
    // failure here the test body still goes on. The default version is shared by the helpers;
    // clients meet only when their versions agree.
    RoomDevice& Connected(const std::string& name, const std::string& version = "v0.0.1") {
        RoomDevice& device = Device(name);
        EXPECT_TRUE(device.client.Connect(version));
        EXPECT_TRUE(RunUntil([&] { return device.client.IsConnected(); })) << name;
        return device;
    }
    RoomDevice& InLobby(const std::string& name, const room::LobbyId& lobby = {}) {
        RoomDevice& device = Connected(name);
        EXPECT_TRUE(device.client.JoinLobby(lobby));
        EXPECT_TRUE(RunUntil([&] { return device.client.InLobby(); })) << name;
        return device;
    }
    // Waits for the join before returning, so successive calls fix the order of arrival: the first
    // device becomes actor 1 and the master, the next actor 2. Tests lean on this when they expect
    // object 1001 or a call to the master to reach A.
    RoomDevice& InRoom(const std::string& name, const std::string& roomName, room::RoomOptions options = {}) {
        RoomDevice& device = Connected(name);
        EXPECT_TRUE(device.client.JoinOrCreateRoom(roomName, options));
        EXPECT_TRUE(RunUntil([&] { return device.client.InRoom(); })) << name;
        return device;
    }
    // Waits until every given device sees this many players in its room.
    bool PlayersSeen(std::initializer_list<RoomDevice*> devices, int count) {
        // InRoom waits for the joiner's own view alone, and the devices already there may hear of
        // the arrival later. Call this before sending to others or comparing devices. A device
        // that is not in a room has no current room and counts as not ready.
        return RunUntil([&] {
            for (auto* device : devices) {
                auto* current = device->client.CurrentRoom();
                if (!current || current->PlayerCount() != count) {
                    return false;
                }
            }
            return true;
        });
    }

    // Members are destroyed in reverse order, so the devices go first, then the servers, and the
    // certificate last. Keep this order: clients should not outlive the in-memory server they talk
    // to, nor a server its certificate.
    TestCertificate certificate_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<room::InMemoryRoomServer> memory_;
    // Held by pointer so that the references returned by Device and the helpers stay valid when
    // the vector grows.
    std::vector<std::unique_ptr<RoomDevice>> devices_;
};

// Returns null when the room is not listed. The pointer leads into the device's own list, which
// later frames may change, so look the room up again after running frames instead of keeping the
// result.
const room::RoomInfo* Listed(const RoomDevice& device, const std::string& name) {
    for (const auto& info : device.client.RoomList()) {
        if (info.name == name) {
            return &info;
        }
    }
    return nullptr;
}

TEST_P(RoomClientTest, ClientsOfDifferentVersionsNeverMeet) {
    RoomDevice& lobbyOld = InLobby("old watcher");
    RoomDevice& a = InRoom("A", "Room3", TwoPlayers());
    RoomDevice& b = Connected("B", "1.0v");
    // The watcher shares A's version, so seeing the room there proves it exists and is listed
    // before B tries. B's refusal then comes from its version and not from being early.
    ASSERT_TRUE(RunUntil([&] { return Listed(lobbyOld, "Room3") != nullptr; }));

    b.client.JoinRoom("Room3");
    // Code 4 is the same answer a room that does not exist gives in RefusedRequestsSayWhy, so a
    // client of another version can't tell that the name is in use.
    ASSERT_TRUE(RunUntil([&] { return b.Heard("join failed: 4"); }));
    EXPECT_FALSE(b.client.InRoom());
    EXPECT_EQ(a.client.CurrentRoom()->PlayerCount(), 1);
    EXPECT_EQ(b.client.State(), room::ConnectionState::ConnectedToMaster);
}

TEST_P(RoomClientTest, TheLobbyListFollowsCreateJoinCloseAndLeave) {
    RoomDevice& watcher = InLobby("watcher");
    room::RoomOptions options = TwoPlayers();
    options.properties = {{"mode", 0}, {"map", 2}};
    // Both properties are named here, which is why the lobby entry is later expected to carry the
    // whole property map.
    options.listedProperties = {"mode", "map"};
    RoomDevice& a = InRoom("A", "Room17", options);
    ASSERT_TRUE(RunUntil([&] { return Listed(watcher, "Room17") != nullptr; }));
    const auto* entry = Listed(watcher, "Room17");
    EXPECT_EQ(entry->playerCount, 1);
    EXPECT_EQ(entry->maxPlayers, 2);
    EXPECT_TRUE(entry->open);
    EXPECT_EQ(entry->properties, options.properties);

    RoomDevice& b = InRoom("B", "Room17");
    // From here the lookup is dereferenced at once, so the test relies on the room staying listed
    // while it is full and while it is closed.
    ASSERT_TRUE(RunUntil([&] { return Listed(watcher, "Room17")->playerCount == 2; }));

    a.client.SetRoomOpen(false);
    // No frame has run since the call: the caller's own copy of the room changes immediately,
    // while the watcher and B have to wait for the server.
    EXPECT_FALSE(a.client.CurrentRoom()->open);
    ASSERT_TRUE(RunUntil([&] { return !Listed(watcher, "Room17")->open; }));
    ASSERT_TRUE(RunUntil([&] { return !b.client.CurrentRoom()->open; }));

    b.client.LeaveRoom();
    ASSERT_TRUE(RunUntil([&] { return Listed(watcher, "Room17")->playerCount == 1; }));
    EXPECT_TRUE(b.Heard("left room"));

    // A is the last player, so its disconnect ends the room and the entry goes from the list.
    a.client.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return Listed(watcher, "Room17") == nullptr; }));
    EXPECT_TRUE(watcher.client.RoomList().empty());
    // Five changes were awaited one by one: the room appears, has two players, closes, has one
    // player, disappears. Each needs an update of its own, hence more than four.
    EXPECT_GT(watcher.listUpdates, 4);
}

TEST_P(RoomClientTest, JoinOrCreateFromTwoClientsAtOnceMeetsInOneRoom) {
    RoomDevice& a = Connected("A");
    RoomDevice& b = Connected("B");
    // No frame runs between the two requests, so neither client has seen an answer to the other's
    // when it asks.
    a.client.JoinOrCreateRoom("Room44", TwoPlayers(false));
    b.client.JoinOrCreateRoom("Room44", TwoPlayers(false));
    ASSERT_TRUE(PlayersSeen({&a, &b}, 2));
    // The inequality holds only if exactly one of the two made the room. Which one is open, since
    // the requests may reach a real server in either order; the actor numbers are compared as a
    // set for the same reason.
    EXPECT_NE(a.Heard("created room"), b.Heard("created room"));
    std::set<int> actors = {a.client.LocalActor(), b.client.LocalActor()};
    EXPECT_EQ(actors, (std::set<int>{1, 2}));
}

TEST_P(RoomClientTest, RefusedRequestsSayWhy) {
    RoomDevice& a = InRoom("A", "Taken", TwoPlayers());
    InRoom("B", "Taken");
    RoomDevice& c = InRoom("C", "Shut");
    c.client.SetRoomOpen(false);
    RoomDevice& late = Connected("late");
    // Nothing observable on the other devices tells that the server has closed "Shut", so some
    // extra frames let the request get there before "late" tries to join.
    Settle();

    struct Case {
        const char* what;
        std::function<void()> request;
        std::string heard;
    };
    const Case cases[] = {
        {"name taken", [&] { late.client.CreateRoom("Taken", TwoPlayers()); }, "create failed: 1"},
        {"full", [&] { late.client.JoinRoom("Taken"); }, "join failed: 2"},
        {"closed", [&] { late.client.JoinOrCreateRoom("Shut"); }, "join failed: 3"},
        {"not found", [&] { late.client.JoinRoom("Nowhere"); }, "join failed: 4"},
    };
    for (const auto& c : cases) {
        // Clearing the events makes sure the answer awaited belongs to this request and not to an
        // earlier case.
        late.events.clear();
        c.request();
        EXPECT_TRUE(RunUntil([&] { return late.Heard(c.heard); })) << c.what;
        // A refusal must leave the client connected and outside any room; the next case, sent from
        // the same device, depends on it.
        EXPECT_EQ(late.client.State(), room::ConnectionState::ConnectedToMaster) << c.what;
    }
    EXPECT_EQ(a.client.CurrentRoom()->PlayerCount(), 2);
}

TEST_P(RoomClientTest, TargetGroupsAndTheOneOrderViaTheServer) {
    RoomDevice& a = InRoom("A", "Duel");
    RoomDevice& b = InRoom("B", "Duel");
    ASSERT_TRUE(PlayersSeen({&a, &b}, 2));
    for (auto* device : {&a, &b}) {
        device->Listen(7);
    }

    // All: the sender's own copy runs inside the call.
    a.client.Call(7, "AllCall", room::Target::All, {1});
    // Checked before any frame runs, so a copy that came back through the server would be too late
    // to count.
    EXPECT_EQ(a.CallsAt(7), (std::vector<std::string>{"AllCall"}));
    a.client.Call(7, "OthersCall", room::Target::OthersBuffered, {std::string("Green")});
    b.client.Call(7, "MasterCall", room::Target::MasterClient);
    // A ends with two calls because the buffered call to the others skips its sender, and B's call
    // to the master goes to A, the first to arrive.
    ASSERT_TRUE(RunUntil([&] { return b.CallsAt(7).size() == 2 && a.CallsAt(7).size() == 2; }));
    EXPECT_EQ(b.CallsAt(7), (std::vector<std::string>{"AllCall", "OthersCall"}));
    EXPECT_EQ(a.CallsAt(7), (std::vector<std::string>{"AllCall", "MasterCall"}));
    EXPECT_EQ(b.calls[1].sender, 1);
    EXPECT_EQ(std::get<std::string>(b.calls[1].arguments[0]), "Green");

    // Via the server both devices, senders included, see one order.
    a.calls.clear(), b.calls.clear();
    // Mixes senders, buffering and timing. B sends when i divides by 3 (7 calls) and A the other
    // 13; even steps are buffered and odd ones not; frames run after steps 0, 4, 8, 12 and 16, so
    // some calls go out in bursts.
    for (int i = 0; i < 20; ++i) {
        RoomDevice& sender = i % 3 ? a : b;
        sender.client.Call(7, "Step" + std::to_string(i),
                           i % 2 ? room::Target::AllViaServer : room::Target::AllBufferedViaServer);
        if (i % 4 == 0) {
            a.Frame(), b.Frame();
        }
    }
    ASSERT_TRUE(RunUntil([&] { return a.CallsAt(7).size() == 20 && b.CallsAt(7).size() == 20; }));
    // The two devices are compared with each other and not with a fixed list, because how the two
    // senders' calls interleave is up to the server.
    EXPECT_EQ(a.CallsAt(7), b.CallsAt(7));
}

TEST_P(RoomClientTest, ALateArrivalGetsTheBufferedCallsButNotALeaversOnes) {
    RoomDevice& a = InRoom("A", "R");
    RoomDevice& b = InRoom("B", "R");
    ASSERT_TRUE(PlayersSeen({&a, &b}, 2));
    a.Listen(5), b.Listen(5);
    // One after the other, so the server's order is the order written here.
    a.client.Call(5, "SetMultiPlayeActivationFlag", room::Target::AllBuffered);
    ASSERT_TRUE(RunUntil([&] { return b.CallsAt(5).size() == 1; }));
    b.client.Call(5, "ReceivePlayer2Score", room::Target::OthersBuffered, {std::string("B"), 35});
    ASSERT_TRUE(RunUntil([&] { return a.CallsAt(5).size() == 2; }));
    // This call is not buffered, so C must not get it later: of the four calls made so far, C is
    // expected to hear three.
    a.client.Call(5, "IncreaseLoadingTime", room::Target::All);
    a.client.Call(5, "SynchonizeRandomIndexes", room::Target::AllBufferedViaServer,
                  {std::vector<std::int32_t>{2, 0, 1}});

    RoomDevice& c = Device("C");
    // Listening starts before the join; otherwise the buffered calls could arrive with nobody at
    // view 5.
    c.Listen(5);
    c.client.Connect("v0.0.1");
    ASSERT_TRUE(RunUntil([&] { return c.client.IsConnected(); }));
    c.client.JoinRoom("R");
    ASSERT_TRUE(RunUntil([&] { return c.CallsAt(5).size() == 3; }));
    EXPECT_EQ(c.CallsAt(5), (std::vector<std::string>{"SetMultiPlayeActivationFlag", "ReceivePlayer2Score",
                                                      "SynchonizeRandomIndexes"}));

    // A leaves: a newcomer gets only B's buffered call.
    a.client.LeaveRoom();
    ASSERT_TRUE(PlayersSeen({&b, &c}, 2));
    RoomDevice& d = Device("D");
    d.Listen(5);
    d.client.Connect("v0.0.1");
    ASSERT_TRUE(RunUntil([&] { return d.client.IsConnected(); }));
    d.client.JoinRoom("R");
    ASSERT_TRUE(RunUntil([&] { return d.client.InRoom(); }));
    // Being in the room does not prove that the buffered calls are all in. The extra frames give
    // A's two calls, which should have gone with A, the chance to show up wrongly.
    Settle();
    EXPECT_EQ(d.CallsAt(5), (std::vector<std::string>{"ReceivePlayer2Score"}));
}

TEST_P(RoomClientTest, NetworkedObjectsAreNumberedPerPlayerAndGoWithTheirOwner) {
    RoomDevice& a = InRoom("A", "R");
    RoomDevice& b = InRoom("B", "R");
    ASSERT_TRUE(PlayersSeen({&a, &b}, 2));
    // Numbers start from the owner's actor number times 1000, so the first object of actor 1 is
    // 1001 and that of actor 2 is 2001. Each client can therefore number its object at once
    // without asking the server and without a clash.
    EXPECT_EQ(a.client.Instantiate("Player", {1, 2, 0}, room::RotationZ(90)), 1001);
    EXPECT_EQ(a.objects, (std::vector<int>{1001}));  // our own copy at once
    EXPECT_EQ(b.client.Instantiate("Player", {}, {}), 2001);
    ASSERT_TRUE(RunUntil([&] { return a.objects.size() == 2 && b.objects.size() == 2; }));
    const auto* remote = b.client.FindNetworkObject(1001);
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->prefab, "Player");
    EXPECT_EQ(remote->owner, 1);
    EXPECT_FALSE(remote->mine);
    EXPECT_FLOAT_EQ(remote->position.y, 2);
    EXPECT_NEAR(room::RotationZDegrees(remote->rotation), 90, 1e-3);

    // Calls reach an object's copies on every device.
    b.client.Call(1001, "InstantiateCanvas", room::Target::MasterClient);
    ASSERT_TRUE(RunUntil([&] { return a.CallsAt(1001).size() == 1; }));

    // The owner leaves: its object goes on the other device, and a newcomer sees only 2001.
    // The leaver's own copies go when the server confirms the leave, which may come after the others hear.
    a.client.LeaveRoom();
    ASSERT_TRUE(RunUntil([&] { return b.objects == std::vector<int>{2001} && a.objects.empty(); }));
    EXPECT_FALSE(b.client.FindNetworkObject(1001));
    RoomDevice& c = InRoom("C", "R");
    ASSERT_TRUE(RunUntil([&] { return c.objects == std::vector<int>{2001}; }));
    // A's actor number is not given out again: C is the third to enter and becomes 3 although only
    // B is left. Its object is 3001, so it can't be confused with A's former 1001.
    EXPECT_EQ(c.client.LocalActor(), 3);
    EXPECT_EQ(c.client.Instantiate("Player", {}, {}), 3001);
}

TEST_P(RoomClientTest, TheMasterClientIsHandedOnWhenItLeaves) {
    RoomDevice& a = InRoom("A", "R");
    RoomDevice& b = InRoom("B", "R");
    RoomDevice& c = InRoom("C", "R");
    ASSERT_TRUE(PlayersSeen({&a, &b, &c}, 3));
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_FALSE(b.client.IsMasterClient());
    a.client.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return b.client.IsMasterClient(); }));
    // C's two notices are awaited together, so the test does not depend on which of them comes
    // first.
    ASSERT_TRUE(RunUntil([&] { return c.Heard("master: B") && c.Heard("left: A"); }));
    EXPECT_EQ(c.client.CurrentRoom()->master, b.client.LocalActor());
    EXPECT_TRUE(a.Heard("disconnected: ClientDisconnect"));
}

TEST_P(RoomClientTest, ASynchronizedSceneLoadHoldsTheCallsMeantForTheNewScene) {
    RoomDevice& a = InRoom("A", "R");
    RoomDevice& b = InRoom("B", "R");
    ASSERT_TRUE(PlayersSeen({&a, &b}, 2));
    a.client.SetAutomaticallySyncScene(true);
    b.client.SetAutomaticallySyncScene(true);
    a.client.LoadScene("Lobby2Scene");
    ASSERT_TRUE(RunUntil([&] { return a.SceneName() == "Lobby2Scene" && b.SceneName() == "Lobby2Scene"; }));

    // A moves the room to the quiz scene and at once calls its scene object 2, which exists only there.
    a.client.LoadScene("Level1");
    // Sent without a frame in between, so B has not yet loaded Level1 when the call is made. The
    // client has to keep such calls until the scene is there; the check for "dropped" in B's log
    // would catch one delivered too early.
    a.client.Call(2, "SynchonizeRandomIndexes", room::Target::AllBufferedViaServer,
                  {std::vector<std::int32_t>{1, 0}});
    a.client.Call(2, "ReceivePlayer2Score", room::Target::OthersBuffered, {std::string("A"), 0});
    // A expects one call and B two: the first comes back to A through the server, while the second
    // goes only to the others.
    ASSERT_TRUE(RunUntil([&] { return b.CallsAt(2).size() == 2 && a.CallsAt(2).size() == 1; }));
    EXPECT_EQ(b.SceneName(), "Level1");
    EXPECT_EQ(b.CallsAt(2), (std::vector<std::string>{"SynchonizeRandomIndexes", "ReceivePlayer2Score"}));
    EXPECT_FALSE(b.Log().Contains("dropped"));

    // B's own synchronized load of the same scene does not load it again anywhere.
    b.client.LoadScene("Level1");
    Settle();
    EXPECT_EQ(a.SceneName(), "Level1");

    // A newcomer follows the room to its scene and gets the buffered call there.
    RoomDevice& c = Device("C");
    // Set before connecting, so that the join itself already takes C to the room's scene, where
    // view 2 exists to receive the buffered calls.
    c.client.SetAutomaticallySyncScene(true);
    c.client.Connect("v0.0.1");
    ASSERT_TRUE(RunUntil([&] { return c.client.IsConnected(); }));
    c.client.JoinRoom("R");
    ASSERT_TRUE(RunUntil([&] { return c.CallsAt(2).size() == 2; }));
    EXPECT_EQ(c.SceneName(), "Level1");
    EXPECT_EQ(c.CallsAt(2), (std::vector<std::string>{"SynchonizeRandomIndexes", "ReceivePlayer2Score"}));
}

TEST_P(RoomClientTest, ACallForAnObjectThatIsNotHereIsDroppedWithALogLine) {
    RoomDevice& a = InRoom("A", "R");
    RoomDevice& b = InRoom("B", "R");
    ASSERT_TRUE(PlayersSeen({&a, &b}, 2));
    a.client.Call(1234, "PictureShaker", room::Target::Others, {std::string("Red")});
    // A drop leaves no event or call behind to wait for, so the log line is the evidence. B has
    // nothing at view 1234.
    ASSERT_TRUE(RunUntil([&] { return b.Log().Contains("call PictureShaker for view 1234 dropped"); }));
}

TEST_P(RoomClientTest, ConnectionNoticesForFailureAndLoss) {
    RoomDevice& a = InRoom("A", "R");
    RoomDevice& b = InRoom("B", "R");
    ASSERT_TRUE(PlayersSeen({&a, &b}, 2));
    if (server_) {
        server_->Stop();
    } else {
        memory_->Stop();
    }
    // A server that stops in order is told apart from a broken link, which the clients report as
    // ConnectionLost.
    ASSERT_TRUE(RunUntil(
        [&] { return a.Heard("disconnected: ClosedByServer") && b.Heard("disconnected: ClosedByServer"); }));
    EXPECT_EQ(a.client.State(), room::ConnectionState::Disconnected);
    EXPECT_FALSE(a.client.CurrentRoom());
}

// Ten matchmaking searches sent at one moment, each asking to make a room of its own: the service seats
// them in five rooms of two.
TEST_P(RoomClientTest, TenSimultaneousSearchesFormFivePairs) {
    std::vector<RoomDevice*> searchers;
    for (int i = 0; i < 10; ++i) {
        searchers.push_back(&InLobby("S" + std::to_string(i)));
    }
    room::RoomOptions options = TwoPlayers();
    options.matchmaking = true;
    for (std::size_t i = 0; i < searchers.size(); ++i) {
        // True means that the request was accepted for sending, not that the room was made. All
        // ten go out before the next frame, and each asks for a name of its own, so pairing can
        // only come from the matchmaking.
        EXPECT_TRUE(searchers[i]->client.CreateRoom("Room" + std::to_string(i), options));
    }
    ASSERT_TRUE(RunUntil([&] {
        for (auto* searcher : searchers) {
            // InRoom is tested first because there is no current room to read before the client
            // has a seat.
            if (!searcher->client.InRoom() || searcher->client.CurrentRoom()->PlayerCount() != 2) {
                return false;
            }
        }
        return true;
    }));
    std::map<std::string, int> seated;
    for (auto* searcher : searchers) {
        // Counts distinct room names. Each of the ten sees two players in its room, so five names
        // mean five separate pairs.
        ++seated[searcher->client.CurrentRoom()->name];
    }
    EXPECT_EQ(seated.size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Wires, RoomClientTest, ::testing::Values(Wire::InMemory, Wire::Tcp, Wire::Tls),
                         [](const auto& info) {
                             // gtest puts this text into the test's name, so it has to be unique
                             // for each wire and made of letters and digits.
                             return info.param == Wire::Tcp   ? "Tcp"
                                    : info.param == Wire::Tls ? "Tls"
                                                              : "InMemory";
                         });

TEST(RoomClientTls, AServerWhoseCertificateDoesNotVerifyIsRefusedAndNothingIsJoined) {
    TestCertificate served;
    TestCertificate other("another server");
    TestCertificate elsewhere("elsewhere", "DNS:elsewhere.test");
    ServerProcess server(served.ServerArgs());
    ServerProcess misnamed(elsewhere.ServerArgs());
    struct Case {
        const char* what;
        // A reference, so both servers must be declared before the table and outlive it.
        const ServerProcess& to;
        std::string host;
        std::string caFile;
        std::string logged;  // empty: the connection is made
    };
    const std::string port = ":" + std::to_string(server.RoomPort());
    const Case cases[] = {
        {"another certificate trusted", server, "127.0.0.1", other.Certificate().string(),
         "TLS handshake with 127.0.0.1" + port + " failed: certificate refused: self-signed certificate"},
        {"the system's store", server, "127.0.0.1", "", "certificate refused: self-signed certificate"},
        {"a certificate for another name", misnamed, "127.0.0.1", elsewhere.Certificate().string(),
         "failed: the certificate is not for 127.0.0.1"},
        {"no CA file there", server, "127.0.0.1", "/nonexistent/ca.pem",
         "cannot read the CA file /nonexistent/ca.pem"},
        {"its certificate, by IP address", server, "127.0.0.1", served.Certificate().string(), ""},
        {"its certificate, by name", server, "localhost", served.Certificate().string(), ""},
    };
    for (const auto& c : cases) {
        // A fresh device for each case, so events[0] is the outcome of this attempt. It is
        // destroyed at the end of the round, which also ends the connection in the cases that
        // succeed.
        RoomDevice device(room::TcpTransportTo(c.host, c.to.RoomPort(), Tls(c.caFile)), "A");
        ASSERT_TRUE(device.client.Connect("v0.0.1"));
        ASSERT_TRUE(UntilAnswered([&] { device.Frame(); }, [&] { return !device.events.empty(); }, 10))
            << c.what;
        if (c.logged.empty()) {
            EXPECT_EQ(device.events[0], "connected") << c.what;
            continue;
        }
        EXPECT_EQ(device.events[0], "connection failed: ConnectFailed") << c.what;
        EXPECT_TRUE(device.Log().Contains("Room service: cannot connect: ")) << c.what;
        EXPECT_TRUE(device.Log().Contains(c.logged)) << c.what;
        // With no connection the request is turned down on the spot, before anything is sent.
        EXPECT_FALSE(device.client.JoinOrCreateRoom("Duel", {})) << c.what;
        EXPECT_EQ(device.client.State(), room::ConnectionState::Disconnected) << c.what;
    }
    // Only the clients that verified met a server's core; the others ended at the handshake.
    auto count = [](const std::string& log, const std::string& text) {
        int found = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
            ++found;
        }
        return found;
    };
    // The server logs a disconnect in its own time after the device is gone, so the count is
    // awaited. Two are expected, from the two cases that verified.
    EXPECT_TRUE(UntilAnswered([] {}, [&] { return count(server.Log(), "disconnected: ") == 2; }, 10));
    // Five cases go to this server: two connect, two break off at the handshake, and the one with
    // the unreadable CA file never gets as far as a handshake. The misnamed server sees a single
    // failed handshake.
    EXPECT_EQ(count(server.Log(), "dropped: TLS handshake failed"), 2);
    EXPECT_EQ(count(misnamed.Log(), "dropped: TLS handshake failed"), 1);
    EXPECT_EQ(count(misnamed.Log(), "disconnected: "), 0);
}

TEST(RoomClientTcp, AServerThatIsNotThereFailsTheConnection) {
    RefusingLoopbackPort nobody;
    RoomDevice device(room::TcpTransportTo("127.0.0.1", nobody.Port()), "A");
    device.client.Connect("v0.0.1");
    // The refusal comes back on the transport's own thread, in real time.
    ASSERT_TRUE(UntilAnswered([&] { device.Frame(); }, [&] { return !device.events.empty(); }, 30));
    EXPECT_EQ(device.events[0], "connection failed: ConnectFailed");
    EXPECT_EQ(device.client.State(), room::ConnectionState::Disconnected);
}

TEST(RoomClientTls, AServerThatNeverAnswersTheHandshakeFailsTheConnectionAtTheLimit) {
    // It takes the connection (the system's backlog does) and never says a word.
    asio::io_context io;
    // Port 0 lets the system choose a free one. The acceptor listens but accept is never called,
    // so the TCP connect succeeds and the handshake waits. It must stay alive for the whole test,
    // or the connection would be refused instead.
    asio::ip::tcp::acceptor mute(io, {asio::ip::make_address("127.0.0.1"), 0});
    TestCertificate certificate;
    auto options = Tls(certificate.Certificate().string());
    // Far below the 10 seconds the test waits, so the failure comes from this limit and not from
    // the test running out of time.
    options.connectTimeout = std::chrono::milliseconds(300);
    auto transports = [&] {
        return std::make_unique<room::TcpTransport>("127.0.0.1", mute.local_endpoint().port(), options);
    };
    RoomDevice device(transports, "A");
    device.client.Connect("v0.0.1");
    ASSERT_TRUE(UntilAnswered([&] { device.Frame(); }, [&] { return !device.events.empty(); }, 10));
    EXPECT_EQ(device.events[0], "connection failed: ConnectFailed");
    EXPECT_TRUE(
        device.Log().Contains("no answer from 127.0.0.1:" + std::to_string(mute.local_endpoint().port())));
}

TEST(RoomClientTcp, AQuietDuelIsKeptAliveBothWays) {
    // The server lets a client go after a second of silence and the clients give the server two; neither
    // device sends anything of its own, so only the pings of quiet connections, and the server's answers
    // to them, keep the duel together.
    ServerProcess quick({"--room-timeout", "1"});
    room::TcpTransport::Options options;
    // Several pings fit into the server's one second of silence, so one that runs late does not
    // end the connection.
    options.pingInterval = std::chrono::milliseconds(300);
    options.silenceTimeout = std::chrono::milliseconds(2000);
    auto transports = [&] {
        return std::make_unique<room::TcpTransport>(quick.Host(), quick.RoomPort(), options);
    };
    RoomDevice a(transports, "A");
    RoomDevice b(transports, "B");
    auto runFor = [&](double wallSeconds, const std::function<bool()>& done) {
        return UntilAnswered(
            [&] {
                a.Frame();
                b.Frame();
            },
            done, wallSeconds);
    };
    ASSERT_TRUE(a.client.Connect("v0.0.1") && b.client.Connect("v0.0.1"));
    ASSERT_TRUE(runFor(10, [&] { return a.client.IsConnected() && b.client.IsConnected(); }));
    ASSERT_TRUE(a.client.JoinOrCreateRoom("Duel", {}) && b.client.JoinOrCreateRoom("Duel", {}));
    auto paired = [&] {
        for (auto* device : {&a, &b}) {
            auto* current = device->client.CurrentRoom();
            if (!current || current->PlayerCount() != 2) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(runFor(10, paired));

    // Here false is success: the pair never broke up in 3.5 seconds. That is longer than both the
    // server's limit of 1 second and the clients' 2, so pings or answers missing in either
    // direction would show.
    EXPECT_FALSE(runFor(3.5, [&] { return !paired(); }));
    EXPECT_TRUE(a.client.IsConnected());
    EXPECT_TRUE(b.client.IsConnected());
    EXPECT_EQ(quick.Log().find("timed out"), std::string::npos) << quick.Log();
}

// Through a proxy that stalls the server's side of one client and then cuts it: what was sent meanwhile
// arrives, in order, once the link moves again, and after the cut the client connects again by itself and
// takes its seat back, the room seeing it away and back.
TEST(RoomClientTcp, AStalledLinkDeliversLateInOrderAndACutOneIsLost) {
    ServerProcess server;
    // Only B goes through the proxy. A keeps a direct link, so it can go on sending during the
    // stall and can report what the room sees of B.
    tallyra::test::TcpProxy proxy(server.Host(), server.RoomPort());
    RoomDevice a(room::TcpTransportTo(server.Host(), server.RoomPort()), "A");
    RoomDevice b(room::TcpTransportTo(proxy.Host(), proxy.Port()), "B");
    auto runUntil = [&](const std::function<bool()>& done, double wallSeconds = 10) {
        return UntilAnswered(
            [&] {
                a.Frame();
                b.Frame();
            },
            done, wallSeconds);
    };
    b.Listen(7);
    ASSERT_TRUE(a.client.Connect("v1") && b.client.Connect("v1"));
    ASSERT_TRUE(runUntil([&] { return a.client.IsConnected() && b.client.IsConnected(); }));
    ASSERT_TRUE(a.client.JoinOrCreateRoom("R") && runUntil([&] { return a.client.InRoom(); }));
    ASSERT_TRUE(b.client.JoinOrCreateRoom("R") && runUntil([&] { return b.client.InRoom(); }));
    ASSERT_TRUE(runUntil([&] { return a.Heard("entered: B"); }));

    proxy.Stall(tallyra::test::TcpProxy::Direction::ToClient);
    // The condition never holds, so this simply runs frames for 0.2 seconds between the stall and
    // the first call.
    runUntil([] { return false; }, 0.2);
    for (int i = 1; i <= 3; ++i) {
        a.client.Call(7, "N" + std::to_string(i), room::Target::Others);
    }
    // A full second without a call shows that the stall really holds the traffic back; otherwise
    // the order checked later would prove nothing about late delivery.
    EXPECT_FALSE(runUntil([&] { return !b.calls.empty(); }, 1));
    proxy.Resume(tallyra::test::TcpProxy::Direction::ToClient);
    ASSERT_TRUE(runUntil([&] { return b.calls.size() == 3; }));
    EXPECT_EQ(b.CallsAt(7), (std::vector<std::string>{"N1", "N2", "N3"}));

    proxy.Cut();
    EXPECT_TRUE(runUntil([&] { return b.Heard("rejoined") && a.Heard("back: B"); }));
    EXPECT_TRUE(a.Heard("away: B"));
    EXPECT_FALSE(a.Heard("left: B"));
    // Still 2, so B got its old seat back. Entering as a new player would have given it the next
    // number, 3.
    EXPECT_EQ(b.client.LocalActor(), 2);
}

}  // namespace
