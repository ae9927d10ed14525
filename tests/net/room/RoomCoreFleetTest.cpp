// The room core as one process of a fleet, driven directly: the other processes' rooms as the shared state
// tells them, and the fleet's answers about names held back, given late or never, as the test decides.
#include <gtest/gtest.h>

#include <optional>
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
    void AskSeat(std::uint64_t request, const room::SeatQuestion& question) override {
        seats.push_back({request, question});
    }
    void TellSeats(const room::SeatNews& item) override { news.push_back(item); }
    std::string address = kHere;
    std::vector<Question> questions;
    std::vector<std::pair<std::uint64_t, room::SeatQuestion>> seats;
    std::vector<room::SeatNews> news;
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
        core.Send(id, msg::BringSeats{});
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
    // Answers the last seat asked; what was asked.
    room::SeatQuestion AnswerSeat(room::SeatAnswer answer) {
        EXPECT_FALSE(fleet.seats.empty());
        if (fleet.seats.empty()) {
            return {};
        }
        auto [request, question] = fleet.seats.back();
        fleet.seats.pop_back();
        core.Core().SeatAnswered(request, answer);
        core.Drain();
        return question;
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
        // Sent there only once the fleet holds a seat for it there.
        EXPECT_TRUE(core.TakeAll(follower).empty()) << c.what;
        auto held = AnswerSeat(room::SeatAnswer::Seated);
        EXPECT_TRUE(held.hold) << c.what;
        EXPECT_EQ(held.owner, kThere) << c.what;
        EXPECT_EQ(held.roomKey, room::RoomKeyOf("v0.0.1", c.room)) << c.what;
        EXPECT_GE(held.ticket.size(), 16u) << c.what;
        auto redirects = core.Take<msg::Redirect>(follower);
        ASSERT_EQ(redirects.size(), 1u) << c.what;
        EXPECT_EQ(redirects[0].address, kThere) << c.what;
        EXPECT_EQ(redirects[0].room, c.room) << c.what;
        EXPECT_EQ(redirects[0].operation, c.operation) << c.what;
        EXPECT_EQ(redirects[0].seat, held.ticket) << c.what;
    }
    // One that follows redirects but does not bring a held seat's ticket is sent on as before, no seat held
    // for it there (that seat would keep it out).
    auto older = core.Player("Older");
    core.Send(older, msg::FollowRedirects{});
    core.Send(older, msg::JoinRoom{"Far"});
    EXPECT_TRUE(fleet.seats.empty());
    auto sentOn = core.Take<msg::Redirect>(older);
    ASSERT_EQ(sentOn.size(), 1u);
    EXPECT_EQ(sentOn[0].address, kThere);
    EXPECT_TRUE(sentOn[0].seat.empty());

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
    AnswerSeat(room::SeatAnswer::Seated);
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

// In a fleet a seat is the fleet's to give, in this process's rooms as in the others': a join waits for it,
// and the fleet is told the room's count whenever it changes otherwise (a seat freed, taken without the
// fleet, or asked for and refused while a count went out).
TEST_F(FleetCore, ASeatIsTakenThroughTheFleetBeforeAPlayerEnters) {
    room::RoomOptions pair;
    pair.maxPlayers = 2;
    auto a = Follower("A");
    core.Send(a, msg::CreateRoom{"Here", pair});
    Answer({true, true, {}});
    ASSERT_EQ(core.Take<msg::RoomEntered>(a).size(), 1u);
    ASSERT_EQ(fleet.news.size(), 1u);
    EXPECT_EQ(fleet.news[0].kind, room::SeatNews::Kind::Made);
    EXPECT_EQ(fleet.news[0].capacity, 2);
    EXPECT_EQ(fleet.news[0].seated, 1);

    // The last seat is held for a player of another process: this one is refused, and may try again.
    auto b = Follower("B");
    core.Send(b, msg::JoinRoom{"Here", "a-ticket"});
    EXPECT_TRUE(core.TakeAll(b).empty());
    auto asked = AnswerSeat(room::SeatAnswer::Full);
    EXPECT_TRUE(asked.owner.empty());
    EXPECT_FALSE(asked.hold);
    EXPECT_EQ(asked.ticket, "a-ticket");
    EXPECT_EQ(asked.capacity, 2);
    EXPECT_EQ(asked.seated, 1);
    auto full = core.Take<msg::Refused>(b);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].reason, Refusal::Full);
    core.Send(b, msg::JoinRoom{"Here"});
    AnswerSeat(room::SeatAnswer::Seated);
    auto entered = core.Take<msg::RoomEntered>(b);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].players.size(), 2u);

    // A seat taken for a player gone meanwhile, and one left, are told back; so is the room's end. Without
    // the fleet, the room seats its own players (the held seat it brought is held no more), and the fleet
    // is told.
    core.Send(b, msg::LeaveRoom{});
    core.Send(b, msg::JoinRoom{"Here", "b-ticket"});
    AnswerSeat(room::SeatAnswer::Unreached);
    ASSERT_EQ(core.Take<msg::RoomEntered>(b).size(), 1u);
    core.Send(b, msg::LeaveRoom{});
    auto c = Follower("C");
    core.Send(c, msg::JoinRoom{"Here"});
    core.Core().Disconnected(c, "gone");
    AnswerSeat(room::SeatAnswer::Seated);
    core.Send(a, msg::LeaveRoom{});
    using Kind = room::SeatNews::Kind;
    struct Told {
        Kind kind;
        std::int32_t seated;
        std::string ticket;
        bool operator==(const Told&) const = default;
    };
    std::vector<Told> told;
    for (const auto& news : fleet.news) {
        told.push_back({news.kind, news.kind == Kind::Gone ? 0 : news.seated, news.ticket});
    }
    const std::vector<Told> expected = {
        {Kind::Made, 1, ""},    {Kind::Counted, 1, ""},
        {Kind::Counted, 1, ""}, {Kind::Counted, 2, "b-ticket"},
        {Kind::Counted, 1, ""}, {Kind::Counted, 1, ""},
        {Kind::Gone, 0, ""},
    };
    ASSERT_EQ(told.size(), expected.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_TRUE(told[i] == expected[i]) << "news " << i << ": kind " << static_cast<int>(told[i].kind)
                                            << ", seated " << told[i].seated << ", ticket " << told[i].ticket;
    }
}

// A held seat keeps others out for a while, so one connection holds one at a time (the last is let go when
// it asks for another) and one address a few a minute.
TEST(FleetCoreHolds, AConnectionHoldsOneSeatElsewhereAtATimeAndAnAddressAFewAMinute) {
    room::RoomCoreOptions options;
    options.seatHoldsPerAddressMinute = 3;
    CoreHarness core(options);
    NotedFleet fleet;
    core.Core().JoinFleet(fleet);
    core.Core().SetFleetRooms({room::FleetProcess{kThere, {RoomThere("One"), RoomThere("Two")}}});
    auto hoarder = core.Connect("10.0.0.9:5000");
    core.Send(hoarder, msg::Hello{room::kProtocolVersion, "v0.0.1", "H"});
    core.Send(hoarder, msg::FollowRedirects{});
    core.Send(hoarder, msg::BringSeats{});
    core.TakeAll(hoarder);
    std::vector<std::string> tickets;
    for (const char* name : {"One", "Two", "One"}) {
        core.Send(hoarder, msg::JoinRoom{name});
        ASSERT_EQ(fleet.seats.size(), 1u) << name;
        tickets.push_back(fleet.seats.back().second.ticket);
        core.Core().SeatAnswered(fleet.seats.back().first, room::SeatAnswer::Seated);
        fleet.seats.clear();
        core.Drain();
        ASSERT_EQ(core.Take<msg::Redirect>(hoarder).size(), 1u) << name;
    }
    ASSERT_EQ(fleet.news.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fleet.news[i].kind, room::SeatNews::Kind::Released);
        EXPECT_EQ(fleet.news[i].ticket, tickets[i]);
        EXPECT_EQ(fleet.news[i].roomKey, room::RoomKeyOf("v0.0.1", i == 0 ? "One" : "Two"));
    }
    // Another connection of the same address has no hold left this minute; a minute on, it has again.
    auto other = core.Connect("10.0.0.9:5001");
    core.Send(other, msg::Hello{room::kProtocolVersion, "v0.0.1", "O"});
    core.Send(other, msg::FollowRedirects{});
    core.Send(other, msg::BringSeats{});
    core.TakeAll(other);
    core.Send(other, msg::JoinRoom{"Two"});
    EXPECT_TRUE(fleet.seats.empty());
    auto refused = core.Take<msg::Refused>(other);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reason, Refusal::NotAllowed);
    for (int i = 0; i < 5; ++i) {
        core.now += std::chrono::seconds(5);  // three a minute: one more after 20 s
        core.Send(other, msg::Ping{1});
    }
    core.Send(other, msg::JoinRoom{"Two"});
    EXPECT_EQ(fleet.seats.size(), 1u);
}

// What the fleet says of a seat in another process's room decides where the player goes.
TEST_F(FleetCore, ARoomElsewhereWithoutASeatIsRefusedHereAndASearchIsSeatedElsewhere) {
    Others({RoomThere("Far", 1), RoomThere("Search", 1, true)});
    struct Case {
        room::SeatAnswer answer;
        std::optional<Refusal> refused;  // none: sent there without a seat, for that process to seat
    };
    const std::vector<Case> cases = {
        {room::SeatAnswer::Full, Refusal::Full},     {room::SeatAnswer::Closed, Refusal::Closed},
        {room::SeatAnswer::Gone, Refusal::NotFound}, {room::SeatAnswer::Unreached, std::nullopt},
        {room::SeatAnswer::Unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto what = static_cast<int>(c.answer);
        auto follower = Follower("F" + std::to_string(what));
        core.Send(follower, msg::JoinRoom{"Far"});
        AnswerSeat(c.answer);
        auto told = core.TakeAll(follower);
        ASSERT_EQ(told.size(), 1u) << what;
        if (!c.refused) {
            auto* redirect = std::get_if<msg::Redirect>(&told[0]);
            ASSERT_NE(redirect, nullptr) << what;
            EXPECT_EQ(redirect->address, kThere);
            EXPECT_TRUE(redirect->seat.empty());
            continue;
        }
        auto* refused = std::get_if<msg::Refused>(&told[0]);
        ASSERT_NE(refused, nullptr) << what;
        EXPECT_EQ(refused->reason, *c.refused) << what;
    }

    // A search whose room there has no seat makes one here, which the next search is seated in.
    room::RoomOptions search;
    search.maxPlayers = 2;
    search.listed = false;
    search.matchmaking = true;
    auto first = Follower("First");
    core.Send(first, msg::JoinOrCreateRoom{"Mine", search});
    EXPECT_EQ(AnswerSeat(room::SeatAnswer::Full).roomKey, room::RoomKeyOf("v0.0.1", "Search"));
    Answer({true, true, {}});
    auto made = core.Take<msg::RoomEntered>(first);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].created);
    auto second = Follower("Second");
    core.Send(second, msg::JoinOrCreateRoom{"Theirs", search});
    auto asked = AnswerSeat(room::SeatAnswer::Seated);
    EXPECT_EQ(asked.roomKey, room::RoomKeyOf("v0.0.1", "Mine"));
    auto met = core.Take<msg::RoomEntered>(second);
    ASSERT_EQ(met.size(), 1u);
    EXPECT_EQ(met[0].room.name, "Mine");
}

}  // namespace
}  // namespace tallyra::test
