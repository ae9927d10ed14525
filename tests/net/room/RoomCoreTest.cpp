/*
 * Drives a room core with scripted clients and checks what each is sent, what is refused and what
 * is logged. A test connects players through the harness, hands their messages to the core and
 * reads each peer's queue; reading empties it, so the messages of the setup are often drained
 * before the step under test. Time is the harness's clock, which the tests push forward, followed
 * by a tick where a deadline has to be noticed. Actor numbers follow the order of entry, and the
 * lowest one present is the master. Matchmaking and failed rejoins run from tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "net/room/RoomCore.h"
#include "tests/net/room/CoreHarness.h"

namespace {

namespace room = net::room;
namespace msg = net::room::msg;
using tallyra::test::CoreHarness;

// A cap of two lets a test fill a room with just one more player. Passing false keeps the room out
// of the lobby's list while it can still be joined by name.
room::RoomOptions TwoPlayers(bool listed = true) {
    room::RoomOptions options;
    options.listed = listed;
    options.maxPlayers = 2;
    return options;
}

// The last list entry the peer was told for the room name, applying updates in order.
std::optional<room::RoomListEntry> Listed(const std::vector<msg::RoomList>& lists, const std::string& name) {
    // An empty result covers three cases: the name was never listed, its last entry said removed,
    // or a later reset did not mention it again.
    std::optional<room::RoomListEntry> found;
    for (const auto& list : lists) {
        // A reset list replaces all that came before, so what was found in earlier lists no longer
        // counts.
        if (list.reset) {
            found.reset();
        }
        for (const auto& entry : list.entries) {
            if (entry.name == name) {
                // A later entry wins over an earlier one. For an entry with 1 player, then one
                // with 2, then one marked removed, the result goes from 1 to 2 to empty. The entry
                // is wrapped in std::optional because the two branches need a common type.
                found = entry.removed ? std::nullopt : std::optional(entry);
            }
        }
    }
    return found;
}

// Rooms and lobbies are kept apart by game version: the same room name can exist once in each, and
// a join looks only among the rooms of the client's own version.
TEST(RoomCore, ClientsOfDifferentGameVersionsNeverMeet) {
    CoreHarness h;
    auto oldClient = h.Player("A", "v0.0.1");
    auto newClient = h.Player("B", "1.0v");
    h.Send(oldClient, msg::JoinLobby{});
    h.Send(newClient, msg::JoinLobby{});
    h.TakeAll(oldClient), h.TakeAll(newClient);

    h.Enter(oldClient, "Room7", TwoPlayers());
    h.Send(newClient, msg::JoinRoom{"Room7"});
    auto refused = h.Take<msg::Refused>(newClient);
    ASSERT_EQ(refused.size(), 1u);
    // The other version's room is reported as not found, just as if nobody had made it.
    EXPECT_EQ(refused[0].reason, room::Refusal::NotFound);

    // The same name is free in the other version, and neither lobby lists the other's room.
    EXPECT_EQ(h.Enter(newClient, "Room7", TwoPlayers()), 1);
    auto third = h.Player("C", "v0.0.1");
    h.Send(third, msg::JoinLobby{});
    auto lists = h.Take<msg::RoomList>(third);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].entries.size(), 1u);
    // One entry with one player rules out both mistakes: two entries would mean that the other
    // version's room is listed, and a count of 2 that the rooms were merged.
    EXPECT_EQ(lists[0].entries[0].playerCount, 1);
}

// Follows one room through its life as a lobby member sees it. The watcher's queue is read after
// each step, so each check sees just the update which that step caused.
TEST(RoomCore, LobbyMembersSeeTheListChangeOnCreateJoinCloseAndLeave) {
    CoreHarness h;
    auto watcher = h.Player("watcher");
    h.Send(watcher, msg::JoinLobby{});
    auto first = h.Take<msg::RoomList>(watcher);
    ASSERT_EQ(first.size(), 1u);
    // A newcomer's first list is a reset even when the lobby is empty, so that the client starts
    // from a known state.
    EXPECT_TRUE(first[0].reset);
    EXPECT_TRUE(first[0].entries.empty());

    room::RoomOptions options = TwoPlayers();
    // Three properties are set but just two are named as listed. The comparison with exactly mode
    // and map further down is what proves that the third is kept out of the lobby.
    options.properties = {{"mode", 1}, {"map", 3}, {"secret", std::string("not listed")}};
    options.listedProperties = {"mode", "map"};
    auto a = h.Player("A");
    auto b = h.Player("B");
    h.Enter(a, "Room12", options);
    auto created = Listed(h.Take<msg::RoomList>(watcher), "Room12");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->playerCount, 1);
    EXPECT_EQ(created->maxPlayers, 2);
    EXPECT_TRUE(created->open);
    EXPECT_EQ(created->properties, (room::Properties{{"mode", 1}, {"map", 3}}));

    h.Enter(b, "Room12");
    auto joined = Listed(h.Take<msg::RoomList>(watcher), "Room12");
    ASSERT_TRUE(joined);
    // The room is now full, 2 of 2, and it stays in the list with its new count.
    EXPECT_EQ(joined->playerCount, 2);

    h.Send(a, msg::SetRoomOpen{false});
    auto closed = Listed(h.Take<msg::RoomList>(watcher), "Room12");
    ASSERT_TRUE(closed);
    // A closed room is not taken off the list either; its entry stays and says that it is not
    // open.
    EXPECT_FALSE(closed->open);

    h.Send(b, msg::LeaveRoom{});
    auto left = Listed(h.Take<msg::RoomList>(watcher), "Room12");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->playerCount, 1);

    h.Send(a, msg::LeaveRoom{});
    auto lists = h.Take<msg::RoomList>(watcher);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].entries.size(), 1u);
    // The last player leaving ends the room, and the lobby is told with a single entry marked
    // removed instead of a whole new list.
    EXPECT_TRUE(lists[0].entries[0].removed);
}

// Listed properties of about 3 KB: three texts of 1,000 characters.
room::RoomOptions ListedWithBulk() {
    room::RoomOptions options;
    // Each key is both set and named as listed, since a property that is not listed would add
    // nothing to the size of the lobby entry. The text is the key's own letter 1,000 times over.
    for (const char* key : {"a", "b", "c"}) {
        options.properties[key] = std::string(1000, key[0]);
        options.listedProperties.push_back(key);
    }
    return options;
}

// A lobby of 1,000 listed rooms of 3 KB each goes to a newcomer a part at a time, the next when it has
// read the last; what changes meanwhile ends up in its list as in the lobby's.
TEST(RoomCore, ABigLobbysListGoesAPartAtATimeAsTheNewcomerReads) {
    room::RoomCoreOptions options;
    // The harness's players share one address and the clock stands still during the setup, so the
    // allowance per address has to cover all the rooms made here.
    options.roomsPerAddressMinute = 10'000;
    CoreHarness h(options);
    std::vector<room::PeerId> owners;
    for (int i = 0; i < 1000; ++i) {
        owners.push_back(h.Player("P" + std::to_string(i)));
        h.Enter(owners.back(), "Room" + std::to_string(i), ListedWithBulk());
    }
    // From here on, a part the newcomer has been sent counts as read when DrainOnce is called and
    // not before. It is switched on after the setup so that the test controls each further part.
    h.holdDrains = true;
    auto newcomer = h.Player("newcomer");
    h.Send(newcomer, msg::JoinLobby{});
    auto first = h.Take<msg::RoomList>(newcomer);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first[0].reset);
    // Twenty entries of 3 KB are about 60 KB, against some 3 MB for the whole lobby, so this shows
    // that the list was cut up and not sent in one go.
    EXPECT_LT(first[0].entries.size(), 20u);
    std::vector<msg::RoomList> lists = first;

    // Meanwhile one room goes, one is made and one not yet sent changes.
    h.Send(owners[0], msg::LeaveRoom{});
    // Room999 was made last and is expected to be still unsent at this point; its entry must carry
    // the new value when it does arrive.
    h.Send(owners[999], msg::SetRoomProperties{{{"a", std::string("changed")}}});
    h.Enter(h.Player("late"), "Newest", ListedWithBulk());
    int parts = 1;
    while (h.DrainOnce()) {
        auto more = h.Take<msg::RoomList>(newcomer);
        for (auto& list : more) {
            // A second reset would throw away the entries of the parts before it, so the later
            // parts have to add to the first.
            EXPECT_FALSE(list.reset);
            lists.push_back(std::move(list));
        }
        ++parts;
    }
    // With fewer than 20 entries to a part, 1,000 rooms need at least 53 parts, which is why more
    // than 50 can be asked for.
    EXPECT_GT(parts, 50);
    // A client that reads slowly is waited for; a long list does not cost it its connection.
    EXPECT_FALSE(h.Closed(newcomer));
    EXPECT_FALSE(Listed(lists, "Room0"));
    for (int i = 1; i < 1000; ++i) {
        ASSERT_TRUE(Listed(lists, "Room" + std::to_string(i))) << i;
    }
    ASSERT_TRUE(Listed(lists, "Newest"));
    // Takes the value from the last entry heard for the room, so an outdated copy sent after the
    // change would fail here.
    EXPECT_EQ(std::get<std::string>(Listed(lists, "Room999")->properties.at("a")), "changed");
}

// Many rooms changing at once reach each lobby member as a new list, sent a part at a time.
TEST(RoomCore, ABigUpdateGoesAsANewListAPartAtATime) {
    room::RoomCoreOptions options;
    options.roomsPerAddressMinute = 10'000;
    // The clock does not move while the rooms are made, so with an interval of one second their
    // changes pile up into one big update.
    options.lobbyUpdateInterval = std::chrono::seconds(1);
    CoreHarness h(options);
    auto watcher = h.Player("watcher");
    h.Send(watcher, msg::JoinLobby{});
    for (int i = 0; i < 100; ++i) {
        h.Enter(h.Player("P" + std::to_string(i)), "Room" + std::to_string(i), ListedWithBulk());
    }
    // Clears the list the watcher got on joining the lobby. Without this, the reset checked below
    // could be that first list and not the update.
    h.TakeAll(watcher);
    h.holdDrains = true;
    // Two seconds are past the one-second interval, so this tick is the one that sends the
    // gathered changes.
    h.now += std::chrono::seconds(2);
    h.Core().Tick(h.now);
    auto lists = h.Take<msg::RoomList>(watcher);
    ASSERT_EQ(lists.size(), 1u);
    // The update starts over with a reset, and while drains are held just its first part has gone
    // out.
    EXPECT_TRUE(lists[0].reset);
    // Each drain lets the next part go; the parts are joined in the order they came because Listed
    // depends on that order.
    while (h.DrainOnce()) {
        for (auto& list : h.Take<msg::RoomList>(watcher)) {
            lists.push_back(std::move(list));
        }
    }
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(Listed(lists, "Room" + std::to_string(i))) << i;
    }
}

// The watcher sits in the default lobby and the browser in a named one, so each room can be
// checked against both.
TEST(RoomCore, UnlistedRoomsAndNamedLobbiesKeepToThemselves) {
    CoreHarness h;
    auto watcher = h.Player("watcher");
    h.Send(watcher, msg::JoinLobby{});
    auto browser = h.Player("browser");
    h.Send(browser, msg::JoinLobby{{"MainLobby", room::LobbyType::SqlFilter}});
    h.TakeAll(watcher), h.TakeAll(browser);

    h.Enter(h.Player("A"), "Hidden", TwoPlayers(false));
    room::RoomOptions inMainLobby;
    inMainLobby.lobby = room::LobbyId{"MainLobby", room::LobbyType::SqlFilter};
    h.Enter(h.Player("B"), "Browsed", inMainLobby);

    // Nothing at all reaches the default lobby: one room is unlisted and the other belongs to
    // MainLobby. A list without entries would fail this too.
    EXPECT_TRUE(h.Take<msg::RoomList>(watcher).empty());
    auto lists = h.Take<msg::RoomList>(browser);
    EXPECT_FALSE(Listed(lists, "Hidden"));
    EXPECT_TRUE(Listed(lists, "Browsed"));
    // An unlisted room can still be joined by name.
    EXPECT_EQ(h.Enter(h.Player("C"), "Hidden"), 2);
}

// The second request finds the room that the first one made and joins it, so two clients that send
// the same request at about the same time need no agreement on who creates.
TEST(RoomCore, JoinOrCreateFromTwoClientsMakesOneRoom) {
    CoreHarness h;
    auto a = h.Player("A");
    auto b = h.Player("B");
    h.Send(a, msg::JoinOrCreateRoom{"Room5", TwoPlayers(false)});
    h.Send(b, msg::JoinOrCreateRoom{"Room5", TwoPlayers(false)});
    auto first = h.Take<msg::RoomEntered>(a);
    auto second = h.Take<msg::RoomEntered>(b);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_TRUE(first[0].created);
    // The created flag is how each client learns which of the two things its request did.
    EXPECT_FALSE(second[0].created);
    EXPECT_EQ(first[0].actor, 1);
    EXPECT_EQ(second[0].actor, 2);
    // The list of players in the answer includes the one who has just entered, with those already
    // there before it.
    ASSERT_EQ(second[0].players.size(), 2u);
    EXPECT_EQ(second[0].players[0].name, "A");
    EXPECT_EQ(h.Core().RoomCount(), 1u);
}

TEST(RoomCore, RefusalsCarryTheirReason) {
    // Each case gets a harness of its own: setUp brings the room into the state that matters, then
    // a fresh player sends the request and must get the given reason.
    struct Case {
        const char* what;
        std::function<void(CoreHarness&)> setUp;
        room::ClientMessage request;
        room::Refusal reason;
    };
    const Case cases[] = {
        {"name taken", [](CoreHarness& h) { h.Enter(h.Player("A"), "Taken"); }, msg::CreateRoom{"Taken", {}},
         room::Refusal::NameTaken},
        {"full",
         [](CoreHarness& h) {
             h.Enter(h.Player("A"), "Full", TwoPlayers());
             h.Enter(h.Player("B"), "Full");
         },
         msg::JoinRoom{"Full"}, room::Refusal::Full},
        {"full by join-or-create",
         [](CoreHarness& h) {
             // An ordinary join-or-create of a full room is refused and not given another room.
             // Being seated elsewhere is for requests marked as matchmaking.
             h.Enter(h.Player("A"), "Full", TwoPlayers());
             h.Enter(h.Player("B"), "Full");
         },
         msg::JoinOrCreateRoom{"Full", TwoPlayers()}, room::Refusal::Full},
        {"closed",
         [](CoreHarness& h) {
             auto a = h.Player("A");
             h.Enter(a, "Shut", TwoPlayers());
             h.Send(a, msg::SetRoomOpen{false});
         },
         msg::JoinRoom{"Shut"}, room::Refusal::Closed},
        {"not found", [](CoreHarness&) {}, msg::JoinRoom{"Nowhere"}, room::Refusal::NotFound},
    };
    for (const auto& c : cases) {
        CoreHarness h;
        c.setUp(h);
        auto late = h.Player("late");
        h.Send(late, c.request);
        // All messages are taken and not just refusals, so a stray one, such as an entry into a
        // room before the refusal, makes the count wrong.
        auto all = h.TakeAll(late);
        ASSERT_EQ(all.size(), 1u) << c.what;
        auto* refused = std::get_if<msg::Refused>(&all[0]);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_EQ(refused->reason, c.reason) << c.what;
        EXPECT_FALSE(refused->text.empty()) << c.what;
    }
}

// Rooms are made within a connection's and an address's allowance, and a connection keeps few rooms
// alive; a name the server makes cannot be guessed. Each refused request leaves the rooms as they were.
TEST(RoomCore, RoomsPastTheAllowancesAreRefusedAndMadeNamesAreNotGuessed) {
    struct Case {
        const char* what;
        // Sets up; returns the peer that asks next.
        std::function<room::PeerId(CoreHarness&)> setUp;
        room::ClientMessage request;
        room::Refusal reason;
        const char* text;
    };
    // The three limits differ so that each case can run into one of them while staying under the
    // other two.
    room::RoomCoreOptions options;
    options.roomsPerConnectionMinute = 3;
    options.roomsPerAddressMinute = 6;
    options.roomsPerConnection = 2;
    const Case cases[] = {
        {"over the connection's rate",
         [](CoreHarness& h) {
             auto a = h.Player("A");
             // Leaving at once ends each room, so the connection keeps none alive, and three rooms
             // in the same moment use up its rate of 3. The fourth is refused for the rate alone.
             for (int i = 0; i < 3; ++i) {
                 h.Enter(a, "Made" + std::to_string(i));
                 h.Send(a, msg::LeaveRoom{});
             }
             return a;
         },
         msg::CreateRoom{"OneMore", {}}, room::Refusal::NotAllowed, "rooms a minute from one connection"},
        {"over the rooms a connection keeps alive",
         [](CoreHarness& h) {
             auto a = h.Player("A");
             // Another player stays behind in each room, so both outlive their maker's leaving and
             // still count against it. Two rooms are within the rate of 3, which leaves the limit
             // of 2 kept rooms as the reason.
             for (int i = 0; i < 2; ++i) {
                 h.Enter(a, "Kept" + std::to_string(i));
                 h.Enter(h.Player("stays"), "Kept" + std::to_string(i));
                 h.Send(a, msg::LeaveRoom{});
             }
             return a;
         },
         msg::JoinOrCreateRoom{"OneMore", {}}, room::Refusal::NotAllowed, "rooms made by one connection"},
        {"over the address's rate",
         [](CoreHarness& h) {
             // Six connections make one room each. None is near its own limits, but together they
             // use up the 6 of their shared address, so a seventh connection that has made nothing
             // is refused.
             for (int i = 0; i < 6; ++i) {
                 h.Enter(h.Player("P" + std::to_string(i)), "Room" + std::to_string(i));
             }
             return h.Player("late");
         },
         msg::CreateRoom{"OneMore", {}}, room::Refusal::NotAllowed, "rooms a minute from one address"},
        {"a guessed name of a room the server named",
         [](CoreHarness& h) {
             // An empty name asks the server to make one. The guesses that follow are small
             // numbers after the same prefix, as a simple counter would have produced.
             h.Enter(h.Player("A"), "", TwoPlayers(false));
             auto guesser = h.Player("guesser");
             for (int i = 0; i < 50; ++i) {
                 h.Send(guesser, msg::JoinRoom{"room-" + std::to_string(i)});
                 // Spreads the guesses over half a second so that they are not sent as a single
                 // burst.
                 h.now += std::chrono::milliseconds(10);
             }
             h.TakeAll(guesser);
             return guesser;
         },
         msg::JoinRoom{"room-1"}, room::Refusal::NotFound, "no room named"},
    };
    for (const auto& c : cases) {
        CoreHarness h(options);
        room::PeerId asker = c.setUp(h);
        // Drops what the setup left in the queue, so that the single message expected next is the
        // answer to the request.
        h.TakeAll(asker);
        const auto roomsBefore = h.Core().RoomCount();
        h.Send(asker, c.request);
        auto all = h.TakeAll(asker);
        ASSERT_EQ(all.size(), 1u) << c.what;
        auto* refused = std::get_if<msg::Refused>(&all[0]);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_EQ(refused->reason, c.reason) << c.what;
        EXPECT_NE(refused->text.find(c.text), std::string::npos) << c.what << ": " << refused->text;
        // A refusal must come before anything is made: a room left behind by a refused request
        // would show in this count.
        EXPECT_EQ(h.Core().RoomCount(), roomsBefore) << c.what;
        EXPECT_FALSE(h.Closed(asker)) << c.what;
    }
}

// The allowance comes back over the minute; another address has one of its own.
TEST(RoomCore, TheRoomAllowanceComesBackAndIsPerAddress) {
    room::RoomCoreOptions options;
    // The connection's own rate is set far above what is used here, so any refusal must come from
    // the address's limit of 2.
    options.roomsPerConnectionMinute = 60;
    options.roomsPerAddressMinute = 2;
    CoreHarness h(options);
    h.Enter(h.Player("A"), "One");
    h.Enter(h.Player("B"), "Two");
    auto c = h.Player("C");
    h.Send(c, msg::CreateRoom{"Three", {}});
    EXPECT_EQ(h.Take<msg::Refused>(c).size(), 1u);
    // This peer connects from another address and so says its own Hello. Its room goes through
    // although the first address has nothing left.
    auto elsewhere = h.Connect("10.0.0.2:5000");
    h.Send(elsewhere, msg::Hello{room::kProtocolVersion, "v0.0.1", "far"});
    h.Send(elsewhere, msg::CreateRoom{"Far", {}});
    EXPECT_EQ(h.Take<msg::RoomEntered>(elsewhere).size(), 1u);
    h.now += std::chrono::seconds(30);  // one room's worth of a two-a-minute allowance
    // Two rooms in 60 seconds make one every 30, so the request that was refused before now
    // succeeds without waiting out the whole minute.
    h.Send(c, msg::CreateRoom{"Three", {}});
    EXPECT_EQ(h.Take<msg::RoomEntered>(c).size(), 1u);
}

// A process that holds its most rooms makes no more, for a create or a search alike; a search that asks for
// a full room is then refused too, and a room that goes frees its place.
TEST(RoomCore, AServiceAtItsMostRoomsRefusesNewOnesAndTheConnectionGoesOn) {
    room::RoomCoreOptions options;
    // With a limit of one room, Room5 takes the only place. It is also filled to its cap of two,
    // so that a search cannot simply be seated in it.
    options.maxRooms = 1;
    CoreHarness h(options);
    auto a = h.Player("A");
    h.Enter(a, "Room5", TwoPlayers());
    auto b = h.Player("B");
    h.Enter(b, "Room5");
    room::RoomOptions search = TwoPlayers(false);
    search.matchmaking = true;
    auto c = h.Player("C");
    // The three requests would make a room in different ways: a plain create, a search that finds
    // its room full, and a search that finds no open room. All must meet the same limit.
    for (const room::ClientMessage& request : {room::ClientMessage{msg::CreateRoom{"Other", {}}},
                                               room::ClientMessage{msg::JoinOrCreateRoom{"Room5", search}},
                                               room::ClientMessage{msg::CreateRoom{"Room9", search}}}) {
        h.Send(c, request);
        auto refused = h.Take<msg::Refused>(c);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].reason, room::Refusal::NotAllowed);
        EXPECT_NE(refused[0].text.find("most rooms"), std::string::npos) << refused[0].text;
        EXPECT_EQ(h.Core().RoomCount(), 1u);
        EXPECT_FALSE(h.Closed(c));
    }
    // The room ends when the second of its two players has left, which frees the one place. The
    // connection refused three times can then use it.
    h.Send(a, msg::LeaveRoom{});
    h.Send(b, msg::LeaveRoom{});
    ASSERT_EQ(h.Core().RoomCount(), 0u);
    h.Send(c, msg::CreateRoom{"Other", {}});
    EXPECT_EQ(h.Take<msg::RoomEntered>(c).size(), 1u);
}

// A server-made name is 128 random bits: two made names share nothing guessable.
TEST(RoomCore, ServerMadeNamesAreRandom) {
    CoreHarness h;
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        auto peer = h.Player("P" + std::to_string(i));
        h.Send(peer, msg::CreateRoom{"", TwoPlayers(false)});
        auto entered = h.Take<msg::RoomEntered>(peer);
        ASSERT_EQ(entered.size(), 1u);
        const std::string& name = entered[0].room.name;
        // The length is 5 characters for "room-" and 32 hexadecimal digits of 4 bits each, which
        // gives the 128 bits.
        ASSERT_EQ(name.size(), 5u + 32u) << name;
        EXPECT_EQ(name.rfind("room-", 0), 0u) << name;
        // The search starts at position 5, after the prefix, whose letters are not all hexadecimal
        // digits and would be reported.
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 5), std::string::npos) << name;
        names.insert(name);
    }
    // A set keeps equal names once, so three entries mean that no name came twice.
    EXPECT_EQ(names.size(), 3u);
}

// Three players in one room; who gets a call sent by the first, for each target group.
TEST(RoomCore, TargetGroupsReachTheirPlayers) {
    // The flags say who must get the call. The column called second stands for the master, who
    // entered first as actor 1; the sender is actor 2.
    struct Case {
        room::Target target;
        bool sender, second, third;
    };
    const Case cases[] = {
        {room::Target::All, false, true, true},
        {room::Target::Others, false, true, true},
        {room::Target::AllBuffered, false, true, true},
        {room::Target::OthersBuffered, false, true, true},
        {room::Target::AllViaServer, true, true, true},
        {room::Target::AllBufferedViaServer, true, true, true},
        {room::Target::MasterClient, false, true, false},
    };
    for (const auto& c : cases) {
        CoreHarness h;
        auto master = h.Player("master");
        auto sender = h.Player("sender");
        auto third = h.Player("third");
        // The order of entry matters: it makes the first player the master and gives the sender
        // the number 2 that the received call is checked for.
        h.Enter(master, "R");
        h.Enter(sender, "R");
        h.Enter(third, "R");
        h.TakeAll(master), h.TakeAll(sender), h.TakeAll(third);
        h.Send(sender,
               msg::Call{7, c.target, "Ping", {42, std::string("text"), std::vector<std::int32_t>{1, 2}}});
        // Says whether the peer got the call and, if it did, checks that sender, view, name and
        // arguments came through unchanged. The vector counts as one argument, which makes three.
        auto got = [&](room::PeerId peer) {
            auto calls = h.Take<msg::CallEvent>(peer);
            if (calls.empty()) {
                return false;
            }
            EXPECT_EQ(calls[0].sender, 2);
            EXPECT_EQ(calls[0].viewId, 7);
            EXPECT_EQ(calls[0].name, "Ping");
            EXPECT_EQ(calls[0].arguments.size(), 3u);
            return true;
        };
        int target = static_cast<int>(c.target);
        EXPECT_EQ(got(sender), c.sender) << "target " << target;
        EXPECT_EQ(got(master), c.second) << "target " << target;
        EXPECT_EQ(got(third), c.third) << "target " << target;
    }
}

TEST(RoomCore, CallsViaTheServerReachEveryoneInOneOrder) {
    CoreHarness h;
    auto [a, b] = h.Duel("Duel");
    h.TakeAll(a), h.TakeAll(b);
    for (int i = 0; i < 10; ++i) {
        // B sends numbers 0, 3, 6 and 9 and A the rest, so the order to be kept runs across two
        // senders.
        h.Send(i % 3 == 0 ? b : a,
               msg::Call{1, room::Target::AllBufferedViaServer, "SelectionDelayMultiPlayer", {i}});
    }
    auto order = [&](room::PeerId peer) {
        std::vector<std::int32_t> seen;
        for (const auto& call : h.Take<msg::CallEvent>(peer)) {
            seen.push_back(std::get<std::int32_t>(call.arguments[0]));
        }
        return seen;
    };
    auto seenByA = order(a);
    // The count is checked first because two empty lists would also be equal.
    EXPECT_EQ(seenByA.size(), 10u);
    EXPECT_EQ(seenByA, order(b));
}

// Events are kept for those who enter later and replayed in the order they came, objects and calls
// mixed. What belongs to a player who leaves is dropped from the replay.
TEST(RoomCore, LateArrivalGetsBufferedEventsInOrderAndNotThoseOfALeaver) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    h.Send(a, msg::Instantiate{1001, "Player", 0, {1, 2, 3}, {}});
    h.Send(a, msg::Call{1001,
                        room::Target::AllBufferedViaServer,
                        "SynchonizeRandomIndexes",
                        {std::vector<std::int32_t>{3, 1, 2}}});
    h.Send(b, msg::Instantiate{2001, "Player", 0, {}, {}});
    // B makes this call on A's object. It is kept for now, but its fate hangs on the object: when
    // A leaves and 1001 goes, the call goes too, although its sender is still in the room.
    h.Send(b, msg::Call{1001, room::Target::OthersBuffered, "ReceivePlayer2Score", {std::string("B"), 10}});
    h.Send(a, msg::Call{1001, room::Target::All, "NotBuffered", {}});
    h.Send(a, msg::Call{5, room::Target::AllBuffered, "SetMultiPlayeActivationFlag", {}});

    auto c = h.Player("C");
    // The join is sent directly so that the whole answer, with the replay in it, can be read in
    // one go and in order.
    h.Send(c, msg::JoinRoom{"R"});
    std::vector<std::string> replay;
    for (auto& message : h.TakeAll(c)) {
        if (auto* created = std::get_if<msg::ObjectCreated>(&message)) {
            replay.push_back("object " + std::to_string(created->viewId));
        } else if (auto* call = std::get_if<msg::CallEvent>(&message)) {
            replay.push_back(call->name);
        }
    }
    EXPECT_EQ(replay, (std::vector<std::string>{"object 1001", "SynchonizeRandomIndexes", "object 2001",
                                                "ReceivePlayer2Score", "SetMultiPlayeActivationFlag"}));

    // A leaves: its objects go everywhere, and neither its calls nor calls made on its objects stay.
    h.TakeAll(b);
    // A's leaving takes away object 1001, A's own two kept calls and B's call on that object. Of
    // the five events just one is left, B's object 2001.
    h.Send(a, msg::LeaveRoom{});
    auto removed = h.Take<msg::ObjectsRemoved>(b);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].viewIds, (std::vector<std::int32_t>{1001}));

    auto d = h.Player("D");
    h.Send(d, msg::JoinRoom{"R"});
    replay.clear();
    for (auto& message : h.TakeAll(d)) {
        if (auto* created = std::get_if<msg::ObjectCreated>(&message)) {
            replay.push_back("object " + std::to_string(created->viewId));
        } else if (auto* call = std::get_if<msg::CallEvent>(&message)) {
            replay.push_back(call->name);
        }
    }
    EXPECT_EQ(replay, (std::vector<std::string>{"object 2001"}));
}

// An actor may use identifiers from its own thousand: 1001 for actor 1, 2001 for actor 2. This
// keeps two clients from picking the same number without asking each other.
TEST(RoomCore, ObjectIdentifiersBelongToTheirActor) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    h.TakeAll(a), h.TakeAll(b);
    h.Send(a, msg::Instantiate{1001, "Player", 0, {}, {}});
    h.Send(b, msg::Instantiate{2001, "Player", 0, {}, {}});
    auto atB = h.Take<msg::ObjectCreated>(b);
    ASSERT_EQ(atB.size(), 1u);
    EXPECT_EQ(atB[0].viewId, 1001);
    EXPECT_EQ(atB[0].owner, 1);
    EXPECT_EQ(atB[0].prefab, "Player");
    auto atA = h.Take<msg::ObjectCreated>(a);
    ASSERT_EQ(atA.size(), 1u);
    EXPECT_EQ(atA[0].viewId, 2001);

    // B is actor 2, so 1002 and 3001 belong to others. 2000 is refused as well, which leaves 2001
    // as the first usable number, and that one is already taken by B's own object.
    for (std::int32_t stolen : {1002, 2000, 3001, 2001}) {
        h.Send(b, msg::Instantiate{stolen, "Canvas", 0, {}, {}});
        auto refused = h.Take<msg::Refused>(b);
        ASSERT_EQ(refused.size(), 1u) << stolen;
        EXPECT_EQ(refused[0].reason, room::Refusal::Invalid);
    }
    // A refused object must not be announced to the others, not even for a moment.
    EXPECT_TRUE(h.Take<msg::ObjectCreated>(a).empty());
}

TEST(RoomCore, MasterIsTheLowestActorAndIsHandedOn) {
    CoreHarness h;
    auto a = h.Player("A");
    auto b = h.Player("B");
    auto c = h.Player("C");
    h.Enter(a, "R");
    h.Enter(b, "R");
    h.Enter(c, "R");
    h.TakeAll(b), h.TakeAll(c);

    h.Send(b, msg::LeaveRoom{});
    auto left = h.Take<msg::PlayerLeft>(c);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].actor, 2);
    // The one who left was not the master, so actor 1 keeps the role; the message names the master
    // all the same.
    EXPECT_EQ(left[0].master, 1);

    h.Send(a, msg::LeaveRoom{});
    left = h.Take<msg::PlayerLeft>(c);
    ASSERT_EQ(left.size(), 1u);
    // Actor 2 has gone already, so the lowest number left is 3.
    EXPECT_EQ(left[0].master, 3);

    // Calls to the master now reach C, and a newcomer is not master.
    h.Send(c, msg::Call{1, room::Target::MasterClient, "InstantiateCanvas", {}});
    EXPECT_EQ(h.Take<msg::CallEvent>(c).size(), 1u);
    auto d = h.Player("D");
    h.Send(d, msg::JoinRoom{"R"});
    auto entered = h.Take<msg::RoomEntered>(d);
    ASSERT_EQ(entered.size(), 1u);
    // Numbers are not handed out again: C is alone in the room, yet the newcomer becomes actor 4.
    // A reused number could be mistaken for a player who has left.
    EXPECT_EQ(entered[0].actor, 4);
    EXPECT_EQ(entered[0].master, 3);
}

TEST(RoomCore, SceneLoadMovesTheRoomOnceAndReachesLateArrivals) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    h.TakeAll(a), h.TakeAll(b);
    // The same scene is asked for twice. The second request changes nothing, so it is answered to
    // the one who asked and not passed on to the others.
    h.Send(a, msg::LoadScene{"Level1"});
    h.Send(a, msg::LoadScene{"Level1"});
    auto atA = h.Take<msg::SceneChanged>(a);
    auto atB = h.Take<msg::SceneChanged>(b);
    ASSERT_EQ(atA.size(), 2u);  // the room moved, and A heard the answer to its second request too
    EXPECT_EQ(atA[0].by, 1);
    EXPECT_EQ(atA[1].by, 1);
    ASSERT_EQ(atB.size(), 1u);  // B heard the room move once
    EXPECT_EQ(atB[0].by, 1);
    EXPECT_EQ(atB[0].name, "Level1");

    auto c = h.Player("C");
    h.Send(c, msg::JoinRoom{"R"});
    auto entered = h.Take<msg::RoomEntered>(c);
    ASSERT_EQ(entered.size(), 1u);
    // The room remembers its scene and gives it with the entry, so a late player needs no separate
    // message to catch up.
    EXPECT_EQ(entered[0].scene, "Level1");
}

// Closing the room, its properties and its scene are the master's: another member's request is refused
// with a log line, and the room is as it was for everyone.
TEST(RoomCore, OnlyTheMasterClosesTheRoomChangesItsPropertiesOrLoadsAScene) {
    // The operation is the type of the refused request, which lets the client match the refusal to
    // what it asked for.
    struct Case {
        const char* what;
        room::ClientMessage request;
        room::MessageType operation;
    };
    const Case cases[] = {
        {"close", msg::SetRoomOpen{false}, room::MessageType::SetRoomOpen},
        {"set properties", msg::SetRoomProperties{{{"map", 9}}}, room::MessageType::SetRoomProperties},
        {"load a scene", msg::LoadScene{"Level1"}, room::MessageType::LoadScene},
    };
    for (const auto& c : cases) {
        CoreHarness h;
        auto a = h.Player("A");
        room::RoomOptions options;
        options.properties = {{"map", 1}};
        // A enters first and is the master; B, who sends the requests, is an ordinary member.
        h.Enter(a, "R", options);
        auto b = h.Player("B");
        h.Enter(b, "R");
        h.TakeAll(a), h.TakeAll(b);
        h.Send(b, c.request);
        auto atB = h.TakeAll(b);
        ASSERT_EQ(atB.size(), 1u) << c.what;
        auto* refused = std::get_if<msg::Refused>(&atB[0]);
        ASSERT_TRUE(refused) << c.what;
        EXPECT_EQ(refused->operation, c.operation) << c.what;
        EXPECT_EQ(refused->reason, room::Refusal::NotAllowed) << c.what;
        // The master must hear nothing, since any room change reaching it would mean that the
        // request had taken effect.
        EXPECT_TRUE(h.TakeAll(a).empty()) << c.what;
        EXPECT_TRUE(h.Logged("refused")) << c.what;
        EXPECT_TRUE(h.Logged("only the master client")) << c.what;
        EXPECT_FALSE(h.Closed(b)) << c.what;

        // A newcomer's view shows the room's real state: it can still enter, the map is still 1
        // and not the 9 that was asked for, and no scene has been loaded.
        auto late = h.Player("late");
        h.Send(late, msg::JoinRoom{"R"});
        auto entered = h.Take<msg::RoomEntered>(late);
        ASSERT_EQ(entered.size(), 1u) << c.what << ": the room is still open";
        EXPECT_EQ(entered[0].room.properties, (room::Properties{{"map", 1}})) << c.what;
        EXPECT_EQ(entered[0].scene, "") << c.what;
    }
}

TEST(RoomCore, BufferedCallsAreBoundedPerRoom) {
    CoreHarness h;
    auto a = h.Player("A");
    h.Enter(a, "R");
    h.TakeAll(a);
    const int bound = static_cast<int>(room::kMaxBufferedCalls);
    // Fills the room's buffer exactly to its bound; the check after the loop shows that the last
    // call that fits is still accepted.
    for (int i = 0; i < bound; ++i) {
        h.now += std::chrono::milliseconds(10);  // within the rate
        h.Send(a, msg::Call{1, room::Target::AllBuffered, "C", {i}});
    }
    EXPECT_TRUE(h.Take<msg::Refused>(a).empty());
    h.Send(a, msg::Call{1, room::Target::AllBuffered, "C", {bound}});
    auto refused = h.Take<msg::Refused>(a);
    ASSERT_EQ(refused.size(), 1u);
    const std::string text = "more than " + std::to_string(bound) + " buffered calls";
    EXPECT_NE(refused[0].text.find(text), std::string::npos);
    // Unbuffered calls still go through, and a newcomer gets exactly the first ones, up to the bound.
    auto b = h.Player("B");
    h.Send(b, msg::JoinRoom{"R"});
    // The refused call was not kept, and none of the older ones was pushed out to make place for
    // it.
    EXPECT_EQ(h.Take<msg::CallEvent>(b).size(), room::kMaxBufferedCalls);
    EXPECT_TRUE(h.Logged(text));
}

// A room's buffered events are bounded in bytes too: one large call past the bound is refused.
TEST(RoomCore, BufferedBytesAreBoundedPerRoom) {
    CoreHarness h;
    auto a = h.Player("A");
    h.Enter(a, "R");
    h.TakeAll(a);
    std::vector<std::int32_t> bulk(4000, 123456789);  // some 20 KB a call
    int accepted = 0;
    // The ten tries must be more than the bound has room for; otherwise the loop would end before
    // any call is refused.
    for (int i = 0; i < 10; ++i) {
        h.Send(a, msg::Call{1, room::Target::AllBuffered, "Bulk", {bulk}});
        accepted += h.Take<msg::Refused>(a).empty() ? 1 : 0;
    }
    // Each of the 4,000 numbers is counted as 5 bytes, so a call is about 20,000 bytes. The
    // division rounds down because a call is kept whole or not at all.
    EXPECT_EQ(accepted, static_cast<int>(room::kMaxBufferedBytes / (bulk.size() * 5)));
    EXPECT_TRUE(h.Logged("buffered events of the room above"));
}

TEST(RoomCore, AClientSendingTooFastIsLetGoAndItsRoomIsTold) {
    room::RoomCoreOptions options;
    // The clock stands still in this test, so no allowance comes back: once the burst of 20 is
    // used up, the next message is too many. Thirty tries are therefore enough, and the loop stops
    // as soon as B is closed.
    options.messagesPerSecond = 10;
    options.burstMessages = 20;
    CoreHarness h(options);
    auto [a, b] = h.Duel();
    h.TakeAll(a);
    for (int i = 0; i < 30 && !h.Closed(b); ++i) {
        h.Send(b, msg::Call{1, room::Target::Others, "Spam", {}});
    }
    EXPECT_TRUE(h.Closed(b));
    EXPECT_TRUE(h.Logged("sending faster than 10 messages a second"));
    // The player is reported as having left, not as away: a client let go for its sending rate
    // keeps no seat, unlike one whose connection breaks.
    auto left = h.Take<msg::PlayerLeft>(a);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].actor, 2);
}

TEST(RoomCore, AVanishedClientIsTimedOutAndItsRoomIsTold) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    h.TakeAll(a);
    // A sends something every second and B nothing, so within the 12 seconds just B reaches the
    // limit for silence. The tick in each round is what notices it.
    for (int second = 0; second < 12; ++second) {
        h.now += std::chrono::seconds(1);
        h.Send(a, msg::Ping{static_cast<std::uint32_t>(second)});
        h.Core().Tick(h.now);
    }
    EXPECT_TRUE(h.Closed(b));
    EXPECT_FALSE(h.Closed(a));
    // Silence is taken for a broken connection: the room is told B is away, and B's seat waits for it.
    auto away = h.Take<msg::PlayerAway>(a);
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].actor, 2);
    EXPECT_EQ(away[0].secondsLeft, 15);
    EXPECT_TRUE(h.Logged("timed out"));
    h.now += std::chrono::seconds(15);
    // The ping has to come before the tick. Fifteen seconds is longer than the silence that got B
    // timed out, so A would otherwise be let go in the same tick.
    h.Send(a, msg::Ping{99});
    h.Core().Tick(h.now);
    EXPECT_EQ(h.Take<msg::PlayerLeft>(a).size(), 1u);
}

TEST(RoomCore, APingIsAnsweredOnlyOnAConnectionTheServerHasLeftQuietForASecond) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    // Sends one ping and returns the tokens of the pongs it brought: the ping's own token when it
    // was answered, an empty list when it was not.
    auto pongs = [&h](room::PeerId peer, std::uint32_t token) {
        h.Send(peer, msg::Ping{token});
        std::vector<std::uint32_t> tokens;
        for (const auto& pong : h.Take<msg::Pong>(peer)) {
            tokens.push_back(pong.token);
        }
        return tokens;
    };
    // B's arrival has just been sent to A.
    EXPECT_TRUE(pongs(a, 1).empty());
    h.now += std::chrono::milliseconds(999);
    EXPECT_TRUE(pongs(a, 2).empty());
    // This makes exactly 1,000 ms since the server last sent A something, so the limit itself
    // already counts as quiet. The unanswered ping at 999 ms did not start the second over.
    h.now += std::chrono::milliseconds(1);
    EXPECT_EQ(pongs(a, 3), std::vector<std::uint32_t>{3});
    // The pong itself is news from the server, and so is a relayed call.
    EXPECT_TRUE(pongs(a, 4).empty());
    h.now += std::chrono::seconds(5);
    // Five seconds of quiet would have earned a pong, but this call reaches A first and already
    // shows it that the connection works.
    h.Send(b, msg::Call{2001, room::Target::Others, "PictureShaker", {std::string("Green")}});
    EXPECT_TRUE(pongs(a, 5).empty());
    h.now += std::chrono::seconds(1);
    EXPECT_EQ(pongs(a, 6), std::vector<std::uint32_t>{6});
}

TEST(RoomCore, TheHandshakeComesFirstAndItsVersionMustMatch) {
    CoreHarness h;
    auto silent = h.Connect();
    auto eager = h.Connect();
    // Any request before the Hello closes the connection; a lobby join is taken as the example.
    h.Send(eager, msg::JoinLobby{});
    EXPECT_TRUE(h.Closed(eager));
    auto future = h.Connect();
    h.Send(future, msg::Hello{room::kProtocolVersion + 1, "v0.0.1", "F"});
    EXPECT_TRUE(h.Closed(future));
    // A client with the wrong version is told the reason before it is closed, and the message can
    // still be read afterwards.
    auto goodbye = h.Take<msg::Goodbye>(future);
    ASSERT_EQ(goodbye.size(), 1u);
    EXPECT_EQ(goodbye[0].reason, room::GoodbyeReason::ProtocolVersion);

    // The silent connection never said Hello. It is given up within 6 seconds, sooner than a
    // player past the handshake who merely goes quiet.
    h.now += std::chrono::seconds(6);
    h.Core().Tick(h.now);
    EXPECT_TRUE(h.Closed(silent));
    // All three connections failed in different ways, and none may leave an entry behind in the
    // core.
    EXPECT_EQ(h.Core().PeerCount(), 0u);
}

TEST(RoomCore, ClosingTheRoomAndItsPropertiesReachEveryMember) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    h.TakeAll(a), h.TakeAll(b);
    h.Send(a, msg::SetRoomProperties{{{"map", 2}}});
    h.Send(a, msg::SetRoomOpen{false});
    for (auto peer : {a, b}) {
        auto changes = h.Take<msg::RoomChanged>(peer);
        ASSERT_EQ(changes.size(), 2u);
        // The second message was caused by the closing, yet it holds the new map as well: each
        // change carries the room's whole state, so a member can simply replace what it had.
        EXPECT_FALSE(changes[1].open);
        EXPECT_EQ(changes[1].properties, (room::Properties{{"map", 2}}));
    }
}

}  // namespace

namespace {

std::vector<std::uint8_t> RoomNameOf65Bytes() {
    // The 65 at the end of the head is the length of the name, and as many letters follow. The two
    // must be changed together, or the payload would be malformed instead of a message with a bad
    // field.
    std::vector<std::uint8_t> payload = {0x92, 0x05, 0xD9, 65};
    payload.insert(payload.end(), 65, 'a');
    return payload;
}

TEST(RoomCore, BadMessagesAreRefusedAndOtherRoomsGoOn) {
    CoreHarness h;
    auto [a, b] = h.Duel("Duel");
    auto bad = h.Player("bad");
    // The sender gets a room of its own, so the duel can be checked for staying undisturbed.
    h.Enter(bad, "Elsewhere");
    h.TakeAll(a), h.TakeAll(b);

    // Known messages with a bad field, or unknown ones, are dropped with a notice; the sender stays.
    const std::vector<std::vector<std::uint8_t>> refusedPayloads = {
        {0x91, 0x4D},                                                 // unknown type 77
        {0x95, 0x0A, 0x01, 0x00, 0xA1, 'x', 0x91, 0xCA, 0, 0, 0, 0},  // a float argument
        {0x95, 0x0A, 0x01, 0x00, 0xA2, 'x', 0xFF, 0x90},              // a call name not UTF-8
        RoomNameOf65Bytes(),
    };
    for (const auto& payload : refusedPayloads) {
        h.SendPayload(bad, payload);
        // Each bad message brings exactly one refusal. The connection must survive all four,
        // because it is used again for the last payload.
        EXPECT_EQ(h.Take<net::room::msg::Refused>(bad).size(), 1u);
    }
    EXPECT_FALSE(h.Closed(bad));

    // A payload that is no message at all ends the connection.
    h.SendPayload(bad, {0x95, 0x0A, 0x01});
    EXPECT_TRUE(h.Closed(bad));
    EXPECT_TRUE(h.Logged("malformed message"));

    // The other room still relays calls after the bad client has been closed.
    h.Send(a, msg::Call{1, room::Target::AllViaServer, "StillHere", {}});
    EXPECT_EQ(h.Take<msg::CallEvent>(b).size(), 1u);
}

}  // namespace

namespace matchmaking {

// One step of a matchmaking story. The tables fill the fields by position, so their order matters,
// and to set closeAfter a row must also spell out search and maxPlayers.
struct Request {
    std::string peer;
    bool joinOrCreate = false;  // else a create
    std::string room;
    bool search = true;  // a matchmaking request, else one by hand
    std::int32_t maxPlayers = 2;
    bool closeAfter = false;  // the peer closes the room it entered
};

// The name a room is given when the server makes it.
constexpr const char* kServerMade = "(made by the server)";

// The list of results runs parallel to the requests, one for each, in the same order.
struct Case {
    const char* what;
    std::vector<Request> requests;
    std::vector<std::string> entered;  // the room each request ends in, "" when it was refused
};

class Matchmaking : public testing::TestWithParam<Case> {};

// Matchmaking searches that race each other meet: a create, or a join of a room no longer to be had, is
// seated in the oldest open room of its kind with a free seat, and only makes a room when there is none.
// Rooms made by hand are never of the kind, but one that a search cannot enter does not turn it away.
TEST_P(Matchmaking, RacingSearchesAreSeatedTogether) {
    CoreHarness h;
    std::map<std::string, room::PeerId> peers;
    std::vector<std::string> entered;
    for (const Request& request : GetParam().requests) {
        // A name seen for the first time gives a new map entry with the value 0, which stands for
        // not connected yet. Through the reference the new peer is stored, so a later request by
        // the same name would reuse it.
        auto& peer = peers[request.peer];
        if (peer == 0) {
            peer = h.Player(request.peer);
        }
        room::RoomOptions options = TwoPlayers();
        options.maxPlayers = request.maxPlayers;
        // This flag alone separates a search from a request made by hand; all else in the options
        // is the same.
        options.matchmaking = request.search;
        if (request.joinOrCreate) {
            h.Send(peer, msg::JoinOrCreateRoom{request.room, options});
        } else {
            h.Send(peer, msg::CreateRoom{request.room, options});
        }
        auto rooms = h.Take<msg::RoomEntered>(peer);
        // The room entered may differ from the one asked for, so its name is taken from the
        // server's answer. No answer of this kind means that the request was refused.
        entered.push_back(rooms.empty() ? std::string() : rooms[0].room.name);
        // Closing comes after the entry was noted and affects the requests that follow.
        if (request.closeAfter) {
            h.Send(peer, msg::SetRoomOpen{false});
        }
    }
    // The loop below reads both lists with one index, so a different length has to stop the test
    // here.
    ASSERT_EQ(entered.size(), GetParam().entered.size());
    for (std::size_t i = 0; i < entered.size(); ++i) {
        if (GetParam().entered[i] == std::string(kServerMade)) {
            // A random name cannot be written in the table, so its form is checked: the prefix and
            // 5 + 32 = 37 characters.
            EXPECT_EQ(entered[i].rfind("room-", 0), 0u) << GetParam().what << ": " << entered[i];
            EXPECT_EQ(entered[i].size(), 37u) << GetParam().what << ": " << entered[i];
        } else {
            EXPECT_EQ(entered[i], GetParam().entered[i]) << GetParam().what << ", request " << i;
        }
    }
}

// In the second case A makes Room3 and B, asking for Room5, is seated there, which fills it at 2
// of 2. C then asks for Room3: no open room is left and the name is taken, so the server makes a
// name. In the third, Room1 is full with A and B, C opens Room2, and D's join of Room1 ends in
// Room2. The by-hand rows show both directions: a search never lands in such a room, and a create
// by hand is not moved.
INSTANTIATE_TEST_SUITE_P(
    Searches, Matchmaking,
    testing::Values(
        Case{"two creates meet", {{"A", false, "Room3"}, {"B", false, "Room5"}}, {"Room3", "Room3"}},
        Case{"a third makes its own room, its taken name given way",
             {{"A", false, "Room3"}, {"B", false, "Room5"}, {"C", false, "Room3"}},
             {"Room3", "Room3", kServerMade}},
        Case{"a join of a room that filled is seated in another",
             {{"A", false, "Room1"}, {"B", true, "Room1"}, {"C", false, "Room2"}, {"D", true, "Room1"}},
             {"Room1", "Room1", "Room2", "Room2"}},
        Case{"hand-made rooms neither seat nor are seated",
             {{"A", false, "Mine", false}, {"B", false, "Room4"}, {"C", false, "Yours", false}},
             {"Mine", "Room4", "Yours"}},
        Case{"a closed room seats nobody",
             {{"A", false, "Room1", true, 2, true}, {"B", false, "Room2"}},
             {"Room1", "Room2"}},
        Case{"another maximum is another kind",
             {{"A", false, "Room1", true, 2}, {"B", false, "Room2", true, 4}},
             {"Room1", "Room2"}},
        Case{"a search's join of a full room made by hand is seated in a room of its own",
             {{"A", false, "Mine", false}, {"B", true, "Mine", false}, {"C", true, "Mine"}},
             {"Mine", "Mine", kServerMade}},
        Case{"a join by hand of a full room is refused",
             {{"A", false, "Room1"}, {"B", true, "Room1"}, {"C", true, "Room1", false}},
             {"Room1", "Room1", ""}}));

}  // namespace matchmaking

namespace rejoin {

// A and B in room "R" (B actor 2, with its rejoin token); each has left a buffered call, and B an object.
struct BrokenDuel {
    BrokenDuel() {
        a = h.Player("A");
        b = h.Player("B");
        h.Enter(a, "R");
        // B joins with a message of its own because the test needs the token, which comes in the
        // answer.
        h.Send(b, msg::JoinOrCreateRoom{"R", {}});
        auto entered = h.Take<msg::RoomEntered>(b);
        EXPECT_EQ(entered.size(), 1u);
        // A constructor cannot use the fatal assertions of gtest, so the test runs on when nothing
        // was entered; the check here keeps it from reading an empty list.
        token = entered.empty() ? std::string() : entered[0].rejoinToken;
        h.Send(a, msg::Call{1001, room::Target::OthersBuffered, "FromA", {}});
        h.Send(b, msg::Call{2001, room::Target::OthersBuffered, "FromB", {}});
        h.Send(b, msg::Instantiate{2001, "Player", 0, {}, {}});
        // Empties A's queue just before the break, so that what A hears next is about the break.
        h.TakeAll(a);
        // The connection ends without a LeaveRoom, and that is what makes the core hold the seat
        // instead of freeing it.
        h.Core().Disconnected(b, "connection reset");
    }

    // What a new connection of B is told when it asks for the seat.
    std::vector<room::ServerMessage> Rejoin(const std::string& roomName, std::int32_t actor,
                                            const std::string& secret) {
        // The new connection is remembered, so a test can go on to read what it receives after it
        // has the seat back.
        again = h.Player("B");
        h.Send(again, msg::Rejoin{roomName, actor, secret});
        return h.TakeAll(again);
    }

    CoreHarness h;
    room::PeerId a = 0, b = 0, again = 0;
    std::string token;
};

// Reduces an answer to its replayed events, calls by name and objects by number, in the order
// received. Other messages are skipped, so tests can compare the result with a plain list.
std::vector<std::string> Replayed(const std::vector<room::ServerMessage>& messages) {
    std::vector<std::string> seen;
    for (const auto& message : messages) {
        if (const auto* call = std::get_if<msg::CallEvent>(&message)) {
            seen.push_back(call->name);
        } else if (const auto* object = std::get_if<msg::ObjectCreated>(&message)) {
            seen.push_back("object " + std::to_string(object->viewId));
        }
    }
    return seen;
}

// The events a room keeps for late arrivals lie back to back; removing some from among the others (a
// destroyed object's, a leaver's) leaves the rest whole, with their own arguments, in the order they came.
TEST(RoomCore, KeptEventsStayWholeAndInOrderWhenSomeAmongThemGo) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    h.Send(b, msg::Instantiate{2001, "Player", 0, {}, {}});
    h.Send(b, msg::Instantiate{2002, "Badge", 0, {}, {}});
    std::vector<std::string> names = {"object 2001"};
    std::vector<std::string> arguments;
    for (std::int32_t i = 0; i < 40; ++i) {
        h.now += std::chrono::milliseconds(10);  // within the rate
        // The lengths jump about between 0 and 22: 0, 7, 14, 21, then 28 % 23 = 5. With events of
        // different sizes, a cut at a wrong place would damage a neighbour and show in the
        // comparison.
        std::string text(static_cast<std::size_t>(i * 7 % 23), 'x');
        h.Send(a, msg::Call{1001, room::Target::AllBuffered, "FromA", {i}});
        h.Send(b, msg::Call{i % 3 == 0 ? 2002 : 2001, room::Target::OthersBuffered, "FromB", {i, text}});
        // Calls with i divisible by 3 are made on object 2002 and will go with it. That is 14 of
        // B's 40, so 26 are expected to stay.
        if (i % 3 != 0) {
            names.push_back("FromB");
            arguments.push_back(std::to_string(i) + " " + text);
        }
    }
    // Two kinds of removal follow each other: destroying 2002 takes its object and the calls on
    // it, and A's leaving takes A's 40 calls, which lie in between those that stay.
    h.Send(b, msg::Destroy{2002});
    h.Send(a, msg::LeaveRoom{});

    auto c = h.Player("C");
    h.Send(c, msg::JoinRoom{"R"});
    auto told = h.TakeAll(c);
    EXPECT_EQ(Replayed(told), names);
    std::vector<std::string> heard;
    for (const auto& message : told) {
        // B's calls have two arguments and A's just one, so this picks B's. The number and the
        // text are compared together to show that each call still has its own.
        if (const auto* call = std::get_if<msg::CallEvent>(&message); call && call->arguments.size() == 2) {
            heard.push_back(std::to_string(std::get<std::int32_t>(call->arguments[0])) + " " +
                            std::get<std::string>(call->arguments[1]));
        }
    }
    EXPECT_EQ(heard, arguments);
}

// The room tells the others at once, keeps the seat with the player's object and calls, and gives it back
// to the player's new connection with the token: the room's state and what came meanwhile are delivered
// again, but not the player's own calls.
TEST(RoomCoreRejoin, ABrokenConnectionsSeatIsTakenBackWithItsToken) {
    BrokenDuel duel;
    ASSERT_EQ(duel.token.size(), 32u);
    auto away = duel.h.Take<msg::PlayerAway>(duel.a);
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].actor, 2);
    // Sent while the seat is empty. Being buffered, it is kept by the room and must be part of
    // what B gets on its return.
    duel.h.Send(duel.a, msg::Call{1001, room::Target::OthersBuffered, "WhileAway", {}});
    EXPECT_TRUE(duel.h.Take<msg::ObjectsRemoved>(duel.a).empty());

    auto told = duel.Rejoin("R", 2, duel.token);
    auto entered = std::find_if(told.begin(), told.end(),
                                [](const auto& m) { return std::holds_alternative<msg::RoomEntered>(m); });
    ASSERT_NE(entered, told.end());
    EXPECT_EQ(std::get<msg::RoomEntered>(*entered).actor, 2);
    EXPECT_EQ(std::get<msg::RoomEntered>(*entered).players.size(), 2u);
    // B's own call FromB is left out, but its object is sent, because the new connection starts
    // without any objects. The call made during the absence comes last, as it happened.
    EXPECT_EQ(Replayed(told), (std::vector<std::string>{"FromA", "object 2001", "WhileAway"}));
    auto back = duel.h.Take<msg::PlayerBack>(duel.a);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].actor, 2);
    // After the replay the new connection is an ordinary member again and gets live calls, even
    // those that are not buffered.
    duel.h.Send(duel.a, msg::Call{1001, room::Target::Others, "Now", {}});
    EXPECT_EQ(Replayed(duel.h.TakeAll(duel.again)), std::vector<std::string>{"Now"});
}

// The step in before runs when the connection is already broken but B has not asked yet. The other
// fields are what B asks with; rightToken chooses between the real token and a made-up one.
struct Refusal {
    const char* what;
    std::function<void(BrokenDuel&)> before;
    std::string room;
    std::int32_t actor;
    bool rightToken;
};

class RoomCoreRejoinRefused : public testing::TestWithParam<Refusal> {};

// Without the right room, actor and token, or once the seat has gone, the seat is not given, and the refusal
// says the same whatever was wrong.
TEST_P(RoomCoreRejoinRefused, NoSeatIsGiven) {
    BrokenDuel duel;
    GetParam().before(duel);
    // It has the 32 characters of a real token, so it is turned down for its value and not for its
    // length.
    const std::string wrong = "0123456789abcdef0123456789abcdef";
    auto told = duel.Rejoin(GetParam().room, GetParam().actor, GetParam().rightToken ? duel.token : wrong);
    // A single message means that nothing about the room or its players is given away along with
    // the refusal.
    ASSERT_EQ(told.size(), 1u) << GetParam().what;
    const auto* refused = std::get_if<msg::Refused>(&told[0]);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->operation, room::MessageType::Rejoin);
    EXPECT_EQ(refused->text, "no seat to take back");
}

// The first three rows each get one thing wrong and the rest right, so every part of the check is
// needed by itself. The last row asks correctly, but after the seat has gone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RoomCoreRejoinRefused,
    testing::Values(Refusal{"a wrong token", [](BrokenDuel&) {}, "R", 2, false},
                    Refusal{"another actor's seat", [](BrokenDuel&) {}, "R", 1, true},
                    Refusal{"another room", [](BrokenDuel&) {}, "S", 2, true},
                    Refusal{"after the seat expired",
                            [](BrokenDuel& d) {
                                // The clock has not moved since the break, so this is exactly the
                                // 15 seconds a seat is held. A's ping before the tick keeps A
                                // itself from being timed out.
                                d.h.now += std::chrono::seconds(15);
                                d.h.Send(d.a, msg::Ping{1});
                                d.h.Core().Tick(d.h.now);
                                // The seat goes with the player's object.
                                int left = 0, removed = 0;
                                // Both kinds of message are counted in one pass over a single
                                // read, since reading takes them out of the queue.
                                for (const auto& m : d.h.TakeAll(d.a)) {
                                    left += std::holds_alternative<msg::PlayerLeft>(m) ? 1 : 0;
                                    removed += std::holds_alternative<msg::ObjectsRemoved>(m) ? 1 : 0;
                                }
                                EXPECT_EQ(left, 1);
                                EXPECT_EQ(removed, 1);
                            },
                            "R", 2, true}));

// Leaving the room on purpose frees the seat at once: the others see the player leave.
TEST(RoomCoreRejoin, LeavingOnPurposeKeepsNoSeat) {
    CoreHarness h;
    auto [a, b] = h.Duel();
    h.TakeAll(a);
    // B leaves first and the connection ends afterwards. By then B holds no seat, so the break
    // must not announce it as away.
    h.Send(b, msg::LeaveRoom{});
    h.Core().Disconnected(b, "closed by the client");
    EXPECT_TRUE(h.Take<msg::PlayerAway>(a).empty());
    EXPECT_EQ(h.TakeAll(a).size(), 0u);
}

}  // namespace rejoin
