// The in-memory room server as a bad network for one client: held, reordered, delayed, lost and cut
// deliveries, as the duel tests use them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/room/InMemoryRoomServer.h"
#include "sdk/room/RoomClient.h"
#include "tests/sdk/room/RoomDevice.h"

namespace tallyra::test {
namespace {

constexpr int kView = 7;

struct Network {
    explicit Network(int players = 2) : server({}, [this] { return now; }) {
        const char* names[] = {"A", "B", "C"};
        for (int i = 0; i < players; ++i) {
            devices.push_back(std::make_unique<RoomDevice>(server.Transports(), names[i]));
            RoomDevice& device = *devices.back();
            device.Listen(kView);
            EXPECT_TRUE(device.client.Connect("v1"));
            Frames(2);
            EXPECT_TRUE(device.client.JoinOrCreateRoom("R"));
            Frames(2);
            EXPECT_TRUE(device.client.InRoom()) << names[i];
        }
    }

    RoomDevice& operator[](int i) { return *devices[static_cast<std::size_t>(i)]; }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            for (auto& device : devices) {
                device->Frame();
            }
        }
    }
    // Calls to every other device, each carrying a number.
    void Send(int from, const std::string& name, int number) {
        (*this)[from].client.Call(kView, name, room::Target::Others, {number});
    }
    // What a device received at the view: "name number".
    std::vector<std::string> Received(int i) {
        std::vector<std::string> seen;
        for (const auto& call : (*this)[i].calls) {
            seen.push_back(call.name + " " + std::to_string(std::get<std::int32_t>(call.arguments[0])));
        }
        return seen;
    }

    net::room::Clock::time_point now = net::room::Clock::time_point{} + std::chrono::hours(1);
    room::InMemoryRoomServer server;
    std::vector<std::unique_ptr<RoomDevice>> devices;
};

using Seen = std::vector<std::string>;

TEST(InMemoryFaults, HeldDeliveriesWaitAndThenComeInTheOrderSent) {
    Network net;
    net.server.Hold("B");
    for (int i = 1; i <= 3; ++i) {
        net.Send(0, "N", i);
    }
    net.Frames(5);
    EXPECT_EQ(net.Received(1), Seen{});
    EXPECT_EQ(net.server.Waiting("B"), 3u);
    net.server.Release("B");
    net.Frames(2);
    EXPECT_EQ(net.Received(1), (Seen{"N 1", "N 2", "N 3"}));
    net.Send(0, "N", 4);
    net.Frames(2);
    EXPECT_EQ(net.Received(1).back(), "N 4");
}

// A mixed release interleaves the senders otherwise than they were sent, and never turns one sender's
// deliveries around.
TEST(InMemoryFaults, AMixedReleaseKeepsEachSendersOrder) {
    bool interleavedOtherwise = false;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        Network net(3);
        net.server.Hold("B");
        for (int i = 1; i <= 4; ++i) {
            net.Send(0, "A", i);
            net.Send(2, "C", i);
        }
        net.Frames(2);
        net.server.Release("B", room::InMemoryRoomServer::ReleaseOrder::Mixed, seed);
        net.Frames(2);
        const Seen seen = net.Received(1);
        ASSERT_EQ(seen.size(), 8u);
        Seen fromA;
        Seen fromC;
        for (const auto& call : seen) {
            (call[0] == 'A' ? fromA : fromC).push_back(call);
        }
        EXPECT_EQ(fromA, (Seen{"A 1", "A 2", "A 3", "A 4"})) << "seed " << seed;
        EXPECT_EQ(fromC, (Seen{"C 1", "C 2", "C 3", "C 4"})) << "seed " << seed;
        interleavedOtherwise |= seen != Seen{"A 1", "C 1", "A 2", "C 2", "A 3", "C 3", "A 4", "C 4"};
    }
    EXPECT_TRUE(interleavedOtherwise);
}

TEST(InMemoryFaults, DelayedDeliveriesComeWhenTheirTimeIsDue) {
    Network net;
    net.server.Delay("B", std::chrono::milliseconds(500));
    net.Send(0, "N", 1);
    net.now += std::chrono::milliseconds(300);
    net.Send(0, "N", 2);
    net.server.Pump();
    net.Frames(2);
    EXPECT_EQ(net.Received(1), Seen{});
    net.now += std::chrono::milliseconds(200);
    net.server.Pump();
    net.Frames(2);
    EXPECT_EQ(net.Received(1), Seen{"N 1"});
    net.now += std::chrono::milliseconds(300);
    net.server.Pump();
    net.Frames(2);
    EXPECT_EQ(net.Received(1), (Seen{"N 1", "N 2"}));
}

TEST(InMemoryFaults, LostDeliveriesNeverCome) {
    Network net;
    net.server.DropDeliveries("B", room::InMemoryRoomServer::CallNamed("Lost"));
    net.Send(0, "Lost", 1);
    net.Send(0, "Kept", 2);
    net.Frames(3);
    EXPECT_EQ(net.Received(1), Seen{"Kept 2"});
    EXPECT_EQ(net.Received(0), Seen{});
}

// Cut now or at a chosen delivery, and given up on at once: the client hears its connection break, and
// the room is told the player is away; its seat goes when the time kept for it is over.
TEST(InMemoryFaults, ACutClientHearsItsConnectionBreakAndTheRoomSeesItGo) {
    for (bool atADelivery : {false, true}) {
        Network net;
        net[1].client.SetRejoinWindow(0);
        if (atADelivery) {
            net.server.CutWhen("B", room::InMemoryRoomServer::CallNamed("Go"));
            net.Send(0, "Before", 1);
            net.Send(0, "Go", 2);
            net.Send(0, "After", 3);
        } else {
            net.Send(0, "Before", 1);
            net.Frames(2);
            net.server.Cut("B");
        }
        net.Frames(3);
        EXPECT_EQ(net.Received(1), Seen{"Before 1"});
        EXPECT_TRUE(net[1].Heard("disconnected: ConnectionLost"));
        EXPECT_TRUE(net[0].Heard("away: B"));
        EXPECT_EQ(net.server.ConnectionCount(), 1u);
        net.now += std::chrono::seconds(15);
        net.server.Pump();
        net.Frames(2);
        EXPECT_TRUE(net[0].Heard("left: B"));
    }
}

// A client whose connection breaks takes its seat back by itself once the player can be reached, and what
// the room was sent meanwhile comes to it.
TEST(InMemoryFaults, AnUnreachableClientTakesItsSeatBackWhenReachableAgain) {
    Network net;
    double seconds = 0;
    net[1].client.SetClock([&seconds] { return seconds; });
    net.server.SetReachable("B", false);
    net.Frames(2);
    EXPECT_TRUE(net[1].Heard("rejoining"));
    EXPECT_TRUE(net[0].Heard("away: B"));
    net.Send(0, "Meanwhile", 1);
    for (int second = 0; second < 5; ++second) {
        seconds += 1;
        net.Frames(2);
    }
    EXPECT_FALSE(net[1].Heard("rejoined"));
    net.server.SetReachable("B", true);
    seconds += 1;
    net.Frames(3);
    EXPECT_TRUE(net[1].Heard("rejoined"));
    EXPECT_TRUE(net[0].Heard("back: B"));
    EXPECT_FALSE(net[0].Heard("left: B"));
    EXPECT_EQ(net[1].client.LocalActor(), 2);
    EXPECT_EQ(net.Received(1), Seen{});  // a call to the others, not buffered: it went while B was away
    net.Send(0, "After", 2);
    net.Frames(2);
    EXPECT_EQ(net.Received(1), Seen{"After 2"});
}

TEST(InMemoryFaults, AStoppingServerTellsItsClientsItClosedThem) {
    Network net;
    net.server.Stop();
    net.Frames(2);
    EXPECT_TRUE(net[0].Heard("disconnected: ClosedByServer"));
    EXPECT_TRUE(net[1].Heard("disconnected: ClosedByServer"));
    EXPECT_EQ(net.server.ConnectionCount(), 0u);
}

}  // namespace
}  // namespace tallyra::test
