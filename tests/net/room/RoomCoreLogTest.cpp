// What the room core writes to the log about hostile clients: escaped, and bounded per address.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/net/room/CoreHarness.h"

namespace tallyra::test {
namespace {

namespace msg = net::room::msg;

// Tells whether a raw line break got into a log entry. Each element of the log is meant to be one
// line, so a CR or LF inside one would show up in a file as a second, made-up line.
bool AnyLineBroken(const std::vector<std::string>& log) {
    for (const auto& line : log) {
        if (line.find_first_of("\r\n") != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(RoomCoreLog, NamesFromAClientCannotFakeALogLine) {
    struct Case {
        const char* what;
        std::function<void(CoreHarness&, room::PeerId)> send;
        const char* logged;
    };
    // The name holds both kinds of line break and text shaped like one of the server's own lines.
    // Logged raw, it would split in two; the cases below expect the LF as the four characters \x0a
    // and the CR as \x0d.
    const std::string fake = "x\nroom: peer 10.0.0.1:1 let go: fake\r";
    const Case cases[] = {
        {"a room that is not there", [&](CoreHarness& h, room::PeerId p) { h.Send(p, msg::JoinRoom{fake}); },
         "no room named \"x\\x0aroom: peer 10.0.0.1:1 let go: fake\\x0d\""},
        {"a room name taken",
         [&](CoreHarness& h, room::PeerId p) {
             // The name has to be in use before the player asks for it, or the create would
             // succeed and nothing would be refused.
             h.Enter(h.Player("owner"), fake);
             h.Send(p, msg::CreateRoom{fake, {}});
         },
         "a room named \"x\\x0aroom: peer 10.0.0.1:1 let go: fake\\x0d\" exists"},
        {"a closed room",
         [&](CoreHarness& h, room::PeerId p) {
             auto owner = h.Player("owner");
             h.Enter(owner, fake);
             h.Send(owner, msg::SetRoomOpen{false});
             h.Send(p, msg::JoinRoom{fake});
         },
         "room \"x\\x0aroom: peer 10.0.0.1:1 let go: fake\\x0d\" is closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoreHarness h;
        auto player = h.Player("P");
        c.send(h, player);
        EXPECT_TRUE(h.Logged(c.logged));
        // This looks at the whole log, including the lines written while the owner was set up, not
        // just the refusal.
        EXPECT_FALSE(AnyLineBroken(h.log));
    }
}

TEST(RoomCoreLog, RepeatedRefusalsFromOneAddressAreHeldBackAndCounted) {
    room::RoomCoreOptions options;
    // With a 60 second window and five lines per window, the sixth and later refusals of one
    // address must be counted instead of written.
    options.logLimits = {.linesPerWindow = 5, .window = std::chrono::seconds(60), .maxKeys = 16};
    CoreHarness h(options);
    auto countRefusals = [&h] {
        int lines = 0;
        for (const auto& line : h.log) {
            // The closing summary also contains the word "refused", so it is left out here;
            // otherwise it would count as one more refusal line.
            lines += line.find("refused") != std::string::npos && line.find("held back") == std::string::npos;
        }
        return lines;
    };
    // One client, reconnecting from new ports, refused a thousand times within the window.
    for (int connection = 0; connection < 10; ++connection) {
        // Ten ports on one address share one allowance, which shows that the limit goes by address
        // and not by connection.
        auto peer = h.Connect("127.0.0.2:" + std::to_string(50000 + connection));
        h.Send(peer, msg::Hello{room::kProtocolVersion, "v0.0.1", "hostile"});
        for (int i = 0; i < 100; ++i) {
            // A thousand steps of 5 ms make 5 seconds, so all the refusals fall inside one window.
            // Of the 1,000, 5 are written and 995 held back.
            h.now += std::chrono::milliseconds(5);
            h.Send(peer, msg::LeaveRoom{});
        }
        EXPECT_EQ(h.Take<msg::Refused>(peer).size(), 100u) << "each is still refused to the client";
    }
    EXPECT_EQ(countRefusals(), 5);

    // Another address has its own lines.
    auto other = h.Player("other");
    h.Send(other, msg::LeaveRoom{});
    EXPECT_EQ(countRefusals(), 6);

    // When the window ends, one line tells how many were held back.
    h.now += std::chrono::seconds(60);
    h.Core().Tick(h.now);
    EXPECT_TRUE(h.Logged("refused: 995 similar lines from 127.0.0.2 held back"))
        << ::testing::PrintToString(h.log);
}

}  // namespace
}  // namespace tallyra::test
