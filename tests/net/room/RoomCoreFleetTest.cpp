// The room core as one process of a fleet, driven directly: the other processes' rooms as the shared state
// tells them, and the fleet's answers about names held back, given late or never, as the test decides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreHarness.h"

namespace tallyra::test {
namespace {

namespace msg = net::room::msg;
using room::MessageType;
using room::Refusal;

constexpr const char* kHere = "127.0.0.1:9001";
constexpr const char* kThere = "127.0.0.1:9002";

// Notes every question; the test answers them when it likes.
struct NotedFleet : room::FleetLink {
    struct Question {
        std::uint64_t request;
        std::string key;
        bool claim;
    };
    const std::string& Address() const override { return address; }
    void AskName(std::uint64_t request, const std::string& key, bool claim) override {
        questions.push_back({request, key, claim});
    }
    std::string address = kHere;
    std::vector<Question> questions;
};

room::FleetRoom RoomThere(const std::string& name, std::int32_t players = 1, bool matchmaking = false) {
    room::FleetRoom seen;
    seen.version = "v0.0.1";
    seen.name = name;
    seen.players = players;
    seen.maxPlayers = 2;
    seen.listed = !matchmaking;
    seen.matchmaking = matchmaking;
    return seen;
}

class FleetCore : public ::testing::Test {
protected:
    FleetCore() { core.Core().JoinFleet(fleet); }

    room::PeerId Follower(const std::string& name) {
        auto id = core.Connect();
        core.Send(id, msg::Hello{room::kProtocolVersion, "v0.0.1", name});
        core.Send(id, msg::FollowRedirects{});
        core.TakeAll(id);
        return id;
    }
    void Others(std::vector<room::FleetRoom> rooms) {
        core.Core().SetFleetRooms({room::FleetProcess{kThere, std::move(rooms)}});
        core.Core().Tick(core.now);
    }
    void Answer(const room::NameAnswer& answer) {
        ASSERT_FALSE(fleet.questions.empty());
        auto question = fleet.questions.back();
        fleet.questions.pop_back();
        core.Core().NameAnswered(question.request, answer);
        core.Drain();
    }

    NotedFleet fleet;
    CoreHarness core;
};

TEST_F(FleetCore, TheLobbyListsTheOtherProcesssRoomsAndDropsThemWhenTheyGo) {
    auto watcher = Follower("W");
    core.Send(watcher, msg::JoinLobby{});
    core.TakeAll(watcher);
    Others({RoomThere("Far", 1)});
    auto update = core.Take<msg::RoomList>(watcher);
    ASSERT_EQ(update.size(), 1u);
    ASSERT_EQ(update[0].entries.size(), 1u);
    EXPECT_EQ(update[0].entries[0].name, "Far");
    EXPECT_EQ(update[0].entries[0].playerCount, 1);

    Others({});
    update = core.Take<msg::RoomList>(watcher);
    ASSERT_EQ(update.size(), 1u);
    ASSERT_EQ(update[0].entries.size(), 1u);
    EXPECT_TRUE(update[0].entries[0].removed);
}

// Joins of a room elsewhere, by each way in: sent to its process, or refused to a client that cannot follow.
TEST_F(FleetCore, ARequestForARoomElsewhereIsRedirectedToItsProcess) {
    Others({RoomThere("Far", 1), RoomThere("Search", 1, true)});
    room::RoomOptions search;
    search.maxPlayers = 2;
    search.listed = false;
    search.matchmaking = true;
    struct Case {
        const char* what;
        room::ClientMessage request;
        MessageType operation;
        const char* room;
    };
    const std::vector<Case> cases = {
        {"join by name", msg::JoinRoom{"Far"}, MessageType::JoinRoom, "Far"},
        {"join or create", msg::JoinOrCreateRoom{"Far", {}}, MessageType::JoinOrCreateRoom, "Far"},
        {"a search", msg::JoinOrCreateRoom{"Mine", search}, MessageType::JoinOrCreateRoom, "Search"},
    };
    for (const auto& c : cases) {
        auto follower = Follower(c.what);
        core.Send(follower, c.request);
        auto redirects = core.Take<msg::Redirect>(follower);
        ASSERT_EQ(redirects.size(), 1u) << c.what;
        EXPECT_EQ(redirects[0].address, kThere) << c.what;
        EXPECT_EQ(redirects[0].room, c.room) << c.what;
        EXPECT_EQ(redirects[0].operation, c.operation) << c.what;
    }
    auto old = core.Player("Old");
    core.Send(old, msg::JoinRoom{"Far"});
    auto refused = core.Take<msg::Refused>(old);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reason, Refusal::NotFound);
    // Its search is seated among this process's rooms only: it makes one here.
    core.Send(old, msg::JoinOrCreateRoom{"Mine", search});
    Answer({true, true, {}});
    EXPECT_EQ(core.Take<msg::RoomEntered>(old).size(), 1u);
}

// A chosen name is claimed before the room is made; the room waits for the answer, and a second request
// meanwhile is refused. Another process's claim makes it taken (or, for join-or-create, sends the client
// there); an unreachable fleet refuses it; an answer for a client gone meanwhile is dropped.
TEST_F(FleetCore, AChosenNameIsClaimedInTheFleetBeforeTheRoomIsMade) {
    auto a = Follower("A");
    core.Send(a, msg::CreateRoom{"Mine", {}});
    ASSERT_EQ(fleet.questions.size(), 1u);
    EXPECT_TRUE(fleet.questions[0].claim);
    EXPECT_TRUE(core.TakeAll(a).empty());
    core.Send(a, msg::JoinRoom{"Other"});
    ASSERT_EQ(core.Take<msg::Refused>(a).size(), 1u);
    Answer({true, true, {}});
    EXPECT_EQ(core.Take<msg::RoomEntered>(a).size(), 1u);

    auto b = Follower("B");
    core.Send(b, msg::CreateRoom{"Taken", {}});
    Answer({true, false, kThere});
    auto taken = core.Take<msg::Refused>(b);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].reason, Refusal::NameTaken);

    core.Send(b, msg::JoinOrCreateRoom{"Taken", {}});
    Answer({true, false, kThere});
    auto redirect = core.Take<msg::Redirect>(b);
    ASSERT_EQ(redirect.size(), 1u);
    EXPECT_EQ(redirect[0].address, kThere);

    core.Send(b, msg::CreateRoom{"Cut", {}});
    Answer({false, false, {}});
    auto unreachable = core.Take<msg::Refused>(b);
    ASSERT_EQ(unreachable.size(), 1u);
    EXPECT_EQ(unreachable[0].reason, Refusal::NotAllowed);

    core.Send(b, msg::CreateRoom{"Late", {}});
    core.Core().Disconnected(b, "gone");
    Answer({true, true, {}});
    EXPECT_EQ(core.Core().RoomCount(), 1u);
}

}  // namespace
}  // namespace tallyra::test
