// Room processes that share one lobby through Redis: the real tallyra-server --room-only twice, on a real
// redis-server, reached over TCP on 127.0.0.1 by clients that speak the protocol byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "RawRoomConnection.h"
#include "net/room/Fleet.h"
#include "server/Api.h"
#include "support/RedisServer.h"
#include "support/RoomProcess.h"
#include "support/TempDir.h"

namespace tallyra::test {
namespace {

namespace room = net::room;
namespace msg = net::room::msg;
using std::chrono::seconds;

// A client of one process, welcomed; one that follows redirects says so.
std::unique_ptr<RawRoomConnection> Welcomed(const RoomProcess& process, const std::string& name,
                                            bool followsRedirects = false) {
    auto connection = std::make_unique<RawRoomConnection>(process.Host(), process.Port());
    connection->Send(msg::Hello{room::kProtocolVersion, "v1", name});
    if (followsRedirects) {
        connection->Send(msg::FollowRedirects{});
        connection->Send(msg::BringSeats{});
    }
    EXPECT_TRUE(connection->Await<msg::Welcome>()) << name;
    return connection;
}

// Reads the lobby member's room list (`list`, as it stands) as it is updated until `holds` says it is what
// is waited for, within `limit` of the wall clock.
bool ListUntil(RawRoomConnection& member, std::vector<room::RoomListEntry>& list,
               const std::function<bool(const std::vector<room::RoomListEntry>&)>& holds,
               std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!holds(list)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        auto update = member.Await<msg::RoomList>(left);
        if (!update) {
            return holds(list);
        }
        if (update->reset) {
            list.clear();
        }
        for (auto& entry : update->entries) {
            auto it =
                std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == entry.name; });
            if (it != list.end()) {
                list.erase(it);
            }
            if (!entry.removed) {
                list.push_back(std::move(entry));
            }
        }
    }
    return true;
}

auto Lists(std::vector<std::string> names) {
    return [names](const std::vector<room::RoomListEntry>& list) {
        return list.size() == names.size() &&
               std::all_of(names.begin(), names.end(), [&](const std::string& name) {
                   return std::any_of(list.begin(), list.end(),
                                      [&](const auto& e) { return e.name == name && e.playerCount == 1; });
               });
    };
}

class RoomFleet : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RedisServer::Available()) {
            GTEST_SKIP() << "redis-server is not installed (tools/install-deps.sh installs it)";
        }
        redis = std::make_unique<RedisServer>();
        first = std::make_unique<RoomProcess>(redis->Url(), std::vector<std::string>{"--fleet-expiry", "1"});
        second = std::make_unique<RoomProcess>(redis->Url(), std::vector<std::string>{"--fleet-expiry", "1"});
    }

    std::unique_ptr<RawRoomConnection> MakeRoom(const RoomProcess& process, const std::string& name,
                                                room::RoomOptions options = {}) {
        auto owner = Welcomed(process, name + "-owner");
        owner->Send(msg::CreateRoom{name, options});
        EXPECT_TRUE(owner->Await<msg::RoomEntered>()) << name << "\n" << process.Log();
        return owner;
    }

    std::unique_ptr<RedisServer> redis;
    std::unique_ptr<RoomProcess> first;
    std::unique_ptr<RoomProcess> second;
};

TEST_F(RoomFleet, EachProcesssLobbyListsTheRoomsOfBoth) {
    auto alpha = MakeRoom(*first, "Alpha");
    auto beta = MakeRoom(*second, "Beta");
    for (RoomProcess* process : {first.get(), second.get()}) {
        auto watcher = Welcomed(*process, "watcher");
        watcher->Send(msg::JoinLobby{});
        std::vector<room::RoomListEntry> list;
        EXPECT_TRUE(ListUntil(*watcher, list, Lists({"Alpha", "Beta"}), seconds(10))) << process->Log();
    }
}

// A name one process has is taken on the other; a join by that name through the other is sent to the
// owner, where it enters; a client that does not follow redirects is told the room is not there.
TEST_F(RoomFleet, ANameIsTheFleetsAndAJoinThroughTheOtherProcessIsSentToTheOwner) {
    auto gamma = MakeRoom(*first, "Gamma");

    auto rival = Welcomed(*second, "rival");
    rival->Send(msg::CreateRoom{"Gamma", {}});
    auto refused = rival->Await<msg::Refused>(seconds(5));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, room::Refusal::NameTaken);

    auto old = Welcomed(*second, "old");
    old->Send(msg::JoinRoom{"Gamma"});
    auto notHere = old->Await<msg::Refused>(seconds(5));
    ASSERT_TRUE(notHere);
    EXPECT_EQ(notHere->reason, room::Refusal::NotFound);

    auto guest = Welcomed(*second, "guest", true);
    guest->Send(msg::JoinRoom{"Gamma"});
    auto redirect = guest->Await<msg::Redirect>(seconds(5));
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->address, first->Address());
    EXPECT_EQ(redirect->room, "Gamma");
    auto there = std::make_unique<RawRoomConnection>(first->Host(), first->Port());
    there->Send(msg::Hello{room::kProtocolVersion, "v1", "guest"});
    ASSERT_TRUE(there->Await<msg::Welcome>());
    there->Send(msg::JoinRoom{"Gamma"});
    auto entered = there->Await<msg::RoomEntered>();
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->players.size(), 2u);
}

// The answer to a request for a room's seat: a redirect (with the seat held there) or a refusal.
struct SeatAsked {
    std::optional<msg::Redirect> redirect;
    std::optional<room::Refusal> refused;
};
SeatAsked AskForSeat(RawRoomConnection& client) {
    SeatAsked asked;
    while (auto message = client.Next(seconds(5))) {
        if (auto* redirect = std::get_if<msg::Redirect>(&*message)) {
            asked.redirect = *redirect;
            break;
        }
        if (auto* refused = std::get_if<msg::Refused>(&*message)) {
            asked.refused = refused->reason;
            break;
        }
    }
    return asked;
}

// Connects where the redirect points and makes the request there with the seat it holds.
std::unique_ptr<RawRoomConnection> Follow(const RoomProcess& owner, const msg::Redirect& redirect,
                                          const std::string& name) {
    auto there = std::make_unique<RawRoomConnection>(owner.Host(), owner.Port());
    there->Send(msg::Hello{room::kProtocolVersion, "v1", name});
    EXPECT_TRUE(there->Await<msg::Welcome>());
    there->Send(msg::JoinRoom{redirect.room, redirect.seat});
    return there;
}

// One last seat asked for by two players at once through the process that does not have the room: the
// fleet holds it for one, who is sent there and takes it; the other is refused where it asked, without
// going. A seat held for a player who never comes is free again once the hold runs out, and the player
// who comes after that finds it taken.
TEST_F(RoomFleet, TheLastSeatIsHeldInTheFleetForOnePlayerSentToItsProcess) {
    room::RoomOptions pair;
    pair.maxPlayers = 2;
    auto duo = MakeRoom(*first, "Duo", pair);
    auto trio = MakeRoom(*first, "Trio", pair);

    std::vector<std::unique_ptr<RawRoomConnection>> racers;
    for (const char* name : {"x", "y"}) {
        racers.push_back(Welcomed(*second, name, true));
    }
    for (auto& racer : racers) {
        racer->Send(msg::JoinRoom{"Duo"});
    }
    std::vector<SeatAsked> answers;
    for (auto& racer : racers) {
        answers.push_back(AskForSeat(*racer));
    }
    const int sent = (answers[0].redirect ? 1 : 0) + (answers[1].redirect ? 1 : 0);
    ASSERT_EQ(sent, 1) << "exactly one is sent to the last seat\n" << second->Log();
    const SeatAsked& winner = answers[0].redirect ? answers[0] : answers[1];
    const SeatAsked& loser = answers[0].redirect ? answers[1] : answers[0];
    EXPECT_EQ(loser.refused, room::Refusal::Full);
    EXPECT_EQ(winner.redirect->address, first->Address());
    EXPECT_FALSE(winner.redirect->seat.empty());

    // While it is held, a player of the owning process finds the room full.
    auto local = Welcomed(*first, "local");
    local->Send(msg::JoinRoom{"Duo"});
    EXPECT_EQ(AskForSeat(*local).refused, room::Refusal::Full);
    auto there = Follow(*first, *winner.redirect, "winner");
    auto entered = there->Await<msg::RoomEntered>();
    ASSERT_TRUE(entered) << first->Log();
    EXPECT_EQ(entered->players.size(), 2u);

    // A seat of Trio held for a player who does not come (its connection cut on the way).
    auto lost = Welcomed(*second, "lost", true);
    lost->Send(msg::JoinRoom{"Trio"});
    auto held = AskForSeat(*lost);
    ASSERT_TRUE(held.redirect);
    local->Send(msg::JoinRoom{"Trio"});
    EXPECT_EQ(AskForSeat(*local).refused, room::Refusal::Full);
    bool seated = false;
    const auto deadline = std::chrono::steady_clock::now() + seconds(15);
    while (!seated && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        local->Send(msg::JoinRoom{"Trio"});
        while (auto message = local->Next(seconds(5))) {
            if (std::holds_alternative<msg::RoomEntered>(*message)) {
                seated = true;
                break;
            }
            if (std::holds_alternative<msg::Refused>(*message)) {
                break;
            }
        }
    }
    EXPECT_TRUE(seated) << "the hold runs out (3 s for an expiry of 1 s)\n" << first->Log();
    auto late = Follow(*first, *held.redirect, "lost");
    auto refused = late->Await<msg::Refused>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, room::Refusal::Full);

    // A seat its player leaves is given back to the fleet: a player of the other process is sent to it.
    local->Send(msg::LeaveRoom{});
    ASSERT_TRUE(local->Await<msg::RoomLeft>());
    auto next = Welcomed(*second, "next", true);
    SeatAsked again;
    const auto freed = std::chrono::steady_clock::now() + seconds(5);
    while (!again.redirect && std::chrono::steady_clock::now() < freed) {
        next->Send(msg::JoinRoom{"Trio"});
        again = AskForSeat(*next);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(again.redirect) << first->Log();
    EXPECT_FALSE(again.redirect->seat.empty());
}

// A Redis that lost its data (restarted empty) has no count of a room's seats: the join through the other
// process is sent on without a seat, the owner counts its room's seats again as it seats the player, and
// the count holds from then on. The room's name is claimed again with the room.
TEST_F(RoomFleet, AfterRedisLostItsDataTheOwnerCountsItsRoomsSeatsAgain) {
    room::RoomOptions pair;
    pair.maxPlayers = 2;
    auto owner = MakeRoom(*first, "Kept", pair);
    redis->Restart();

    auto guest = Welcomed(*second, "guest", true);
    std::optional<msg::Redirect> redirect;
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (!redirect && std::chrono::steady_clock::now() < deadline) {
        guest->Send(msg::JoinRoom{"Kept"});
        redirect = AskForSeat(*guest).redirect;  // refused while the room is not listed again yet
        if (!redirect) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(redirect) << second->Log();
    // Its name is the owner's again too.
    auto rival = Welcomed(*second, "rival");
    rival->Send(msg::CreateRoom{"Kept", {}});
    EXPECT_EQ(AskForSeat(*rival).refused, room::Refusal::NameTaken);
    auto there = Follow(*first, *redirect, "guest");
    auto entered = there->Await<msg::RoomEntered>();
    ASSERT_TRUE(entered) << first->Log();
    EXPECT_EQ(entered->players.size(), 2u);

    // Had the owner's own connection to Redis broken with the restart, it seated the guest alone and
    // counts the room again once Redis answers: the room is full within moments either way.
    auto third = Welcomed(*second, "third", true);
    std::optional<room::Refusal> refused;
    const auto counted = std::chrono::steady_clock::now() + seconds(5);
    while (refused != room::Refusal::Full && std::chrono::steady_clock::now() < counted) {
        third->Send(msg::JoinRoom{"Kept"});
        refused = AskForSeat(*third).refused;  // a redirect (not followed) until it is counted
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(refused, room::Refusal::Full) << first->Log() << second->Log();
}

// A process killed outright refreshes nothing more: its rooms leave the other's lobby within the expiry.
TEST_F(RoomFleet, TheRoomsOfAKilledProcessLeaveTheLobbyWithinTheExpiry) {
    auto alpha = MakeRoom(*first, "Alpha");
    auto beta = MakeRoom(*second, "Beta");
    auto watcher = Welcomed(*first, "watcher");
    watcher->Send(msg::JoinLobby{});
    std::vector<room::RoomListEntry> list;
    ASSERT_TRUE(ListUntil(*watcher, list, Lists({"Alpha", "Beta"}), seconds(10)));
    second->Kill();
    EXPECT_TRUE(ListUntil(*watcher, list, Lists({"Alpha"}), seconds(10))) << "an expiry of 1 second";
}

// A name's key outlives the expiry (it is renewed a slice at a time), but binds only while its holder is
// alive: once a killed process's alive key has expired, the other process makes a room of that name.
TEST_F(RoomFleet, TheNamesOfAKilledProcessAreFreeWithinTheExpiry) {
    auto beta = MakeRoom(*second, "Beta");
    second->Kill();
    const auto killed = std::chrono::steady_clock::now();
    const std::string ttl = redis->Ask("PTTL tallyra:fleet:name:" + room::RoomKeyOf("v1", "Beta"));
    ASSERT_EQ(ttl.rfind(':', 0), 0u) << ttl;
    EXPECT_GT(std::stoll(ttl.substr(1)), 5000) << "the name's key lives past the bound below";

    auto maker = Welcomed(*first, "maker");
    bool made = false;
    while (!made && std::chrono::steady_clock::now() - killed < seconds(5)) {
        maker->Send(msg::CreateRoom{"Beta", {}});
        for (auto answer = maker->Next(); answer; answer = maker->Next()) {
            if (std::holds_alternative<msg::RoomEntered>(*answer)) {
                made = true;
                break;
            }
            if (auto* refused = std::get_if<msg::Refused>(&*answer)) {
                EXPECT_EQ(refused->reason, room::Refusal::NameTaken);
                break;
            }
        }
        if (!made) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_TRUE(made) << "an expiry of 1 second\n" << first->Log();
}

// A file of the caller's alone (0600) holding `text`, as an operator keeps a password.
std::string SecretFile(const TempDir& dir, const std::string& name, const std::string& text) {
    const auto path = dir.Path() / name;
    std::ofstream(path) << text;
    std::filesystem::permissions(path,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return path.string();
}

// A Redis that asks for a password (requirepass), given in --redis-password-file: the boards and both
// connections of a room process's fleet authenticate before anything else. The change channel (the
// listener's connection) is what brings the other process's new room within the bound here: the periodic
// read is 50 s away. A password Redis does not take is a connection that failed: a process that fills the
// boards at start does not start, the boards of a running one answer 503, a room process keeps trying. No
// process ever shows the password.
TEST(RedisWithAPassword, TheBoardsAndTheFleetAuthenticateAndNeverShowThePassword) {
    if (!RedisServer::Available()) {
        GTEST_SKIP() << RedisServer::MissingMessage();
    }
    // Spaces and quotes: the password goes as one binary-safe argument.
    const std::string password = "open \"sesame\" 4Qz";
    RedisServer redis(password);
    TempDir dir;
    const std::string right = SecretFile(dir, "right", password + "\n");
    const std::string stale = SecretFile(dir, "stale", password + " of last year\n");

    const std::vector<std::string> fleet = {"--redis-password-file", right, "--fleet-expiry", "300"};
    RoomProcess first(redis.Url(), fleet);
    RoomProcess second(redis.Url(), fleet);
    auto owner = Welcomed(first, "owner");
    owner->Send(msg::CreateRoom{"Alpha", {}});
    ASSERT_TRUE(owner->Await<msg::RoomEntered>()) << "its name is claimed in Redis\n" << first.Log();
    auto watcher = Welcomed(second, "watcher");
    watcher->Send(msg::JoinLobby{});
    std::vector<room::RoomListEntry> list;
    EXPECT_TRUE(ListUntil(*watcher, list, Lists({"Alpha"}), seconds(15))) << second.Log();

    ServerProcess server({"--redis", redis.Url(), "--redis-password-file", right});
    Api api(server);
    api.SignUp("Ann", "ann@example.org");
    const std::string ticket = api.Player("ann@example.org");
    auto board = [&] {
        return api.Post("/backend/leaderboard",
                        {{"statistic_name", "Default"}, {"start_position", 0}, {"max_results_count", 10}},
                        ticket);
    };
    const Answer posted = api.Post(
        "/backend/statistics", {{"statistics", {{{"statistic_name", "Default"}, {"value", 120}}}}}, ticket);
    EXPECT_EQ(posted.status, 200) << posted.body;
    const Answer read = board();
    EXPECT_EQ(read.status, 200) << read.body;
    ASSERT_EQ(read.json["leaderboard"].size(), 1u) << read.body;
    EXPECT_EQ(read.json["leaderboard"][0]["value"], 120);

    const auto refusedAtStart = ServerProcess::RunOnce(
        {"--http-only", "--http-port", "0", "--redis", redis.Url(), "--redis-password-file", stale});
    EXPECT_EQ(refusedAtStart.status, 1);
    EXPECT_NE(refusedAtStart.errors.find("refused the password"), std::string::npos) << refusedAtStart.errors;

    RoomProcess refused(redis.Url(), {"--redis-password-file", stale});
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (refused.Log().find("refused the password") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(refused.Log().find("room fleet: Redis refused the password"), std::string::npos)
        << refused.Log();

    // Redis comes back asking for another password: the kept connection is gone, the new one refused.
    redis.Restart(password + " rotated");
    const Answer during = board();
    EXPECT_EQ(during.status, 503) << during.body;
    EXPECT_NE(server.Log().find("refused the password"), std::string::npos) << server.Log();

    for (const std::string& output :
         {first.Log(), second.Log(), server.Log(), refused.Log(), refusedAtStart.errors}) {
        EXPECT_EQ(output.find(password), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace tallyra::test
