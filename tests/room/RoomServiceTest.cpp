// The room service over TCP, against the real tallyra-server on 127.0.0.1.
#include <gtest/gtest.h>

#include <thread>

#include "support/ServerProcess.h"
#include "tests/room/RawRoomConnection.h"

namespace {

namespace room = server::room;
namespace msg = server::room::msg;
using tallyra::test::RawRoomConnection;
using tallyra::test::ServerProcess;

// The length goes out in four bytes, highest first: 65537 becomes 00 01 00 01.
std::vector<std::uint8_t> Header(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::vector<std::uint8_t> FrameBytes(const std::vector<std::uint8_t>& payload) {
    // The length counts the payload alone, not its own four bytes, so a payload of one byte gets
    // 00 00 00 01.
    auto bytes = Header(static_cast<std::uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<std::uint8_t> HelloBytes() {
    return *room::Encode(room::ClientMessage{msg::Hello{1, "v0.0.1", "raw"}});
}

class RoomServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<RawRoomConnection> Player(const std::string& name,
                                              const std::string& version = "v0.0.1") {
        return PlayerOn(server, name, version);
    }
    // Takes the server as an argument so that a test can use a process started with its own
    // options. It returns after the welcome, so the caller can send room messages at once.
    static std::unique_ptr<RawRoomConnection> PlayerOn(ServerProcess& on, const std::string& name,
                                                       const std::string& version = "v0.0.1") {
        auto connection = std::make_unique<RawRoomConnection>(on.Host(), on.RoomPort());
        connection->Send(msg::Hello{room::kProtocolVersion, version, name});
        EXPECT_TRUE(connection->Await<msg::Welcome>()) << name;
        return connection;
    }

    // Two players meet in a fresh room and one relayed call goes round: the service still serves rooms.
    void ExpectAnotherRoomIsServed(const std::string& roomName) {
        auto a = Player("A");
        auto b = Player("B");
        // A is in the room before B asks for it, so the order of entry is fixed.
        a->Send(msg::JoinOrCreateRoom{roomName, {}});
        ASSERT_TRUE(a->Await<msg::RoomEntered>()) << roomName;
        b->Send(msg::JoinOrCreateRoom{roomName, {}});
        ASSERT_TRUE(b->Await<msg::RoomEntered>()) << roomName;
        // This target includes the sender, so B must get its own call back as well as A.
        b->Send(msg::Call{1, room::Target::AllViaServer, "SelectionDelayMultiPlayer", {}});
        EXPECT_TRUE(a->Await<msg::CallEvent>()) << roomName;
        EXPECT_TRUE(b->Await<msg::CallEvent>()) << roomName;
    }

    ServerProcess server;
};

TEST_F(RoomServiceTest, MalformedFramesAreRefusedAndTheServerGoesOn) {
    // Closed means the server ends the connection by itself, Refused that it first answers with a
    // reason, and ClientEnds that it waits for more bytes until the client stops sending.
    enum class Outcome { Closed, Refused, Welcomed, ClientEnds };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        Outcome outcome;
        const char* logged;
    };
    // 0x4D is 77, the type number that the log line has to name.
    auto unknownType = FrameBytes({0x91, 0x4D});
    // The byte 0xFF occurs in no valid UTF-8 text.
    auto badUtf8 = FrameBytes({0x95, 0x0A, 0x01, 0x00, 0xA2, 'x', 0xFF, 0x90});
    // These frames must arrive on a greeted connection, so a Hello goes before them in the same
    // send. Await skips the Welcome that answers it.
    auto afterHello = [](std::vector<std::uint8_t> frame) {
        auto bytes = HelloBytes();
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return bytes;
    };
    // The header promises 100 bytes but only two follow, so the frame stays incomplete.
    auto truncatedBody = Header(100);
    truncatedBody.insert(truncatedBody.end(), {0x93, 0x01});
    // The two oversized cases send a header and no body, so the server has to decide on the length
    // alone. The first is just one byte too long, 65537 against 65536, and the second is the
    // largest value four bytes can hold.
    const Case cases[] = {
        {"truncated header", {0x00, 0x00}, Outcome::ClientEnds, "truncated frame"},
        {"truncated body", truncatedBody, Outcome::ClientEnds, "truncated frame"},
        {"length 0", Header(0), Outcome::Closed, "frame of length 0"},
        {"over the limit", Header(64 * 1024 + 1), Outcome::Closed, "frame above 65536 bytes"},
        {"2^32-1", Header(0xFFFFFFFFu), Outcome::Closed, "frame above 65536 bytes"},
        {"not MessagePack", FrameBytes({0xC1}), Outcome::Closed, "malformed message"},
        {"unknown type", afterHello(unknownType), Outcome::Refused, "unknown message type 77"},
        {"bad UTF-8", afterHello(badUtf8), Outcome::Refused, "a call name is not UTF-8"},
        {"one byte at a time", HelloBytes(), Outcome::Welcomed, nullptr},
    };
    int round = 0;
    for (const auto& c : cases) {
        RawRoomConnection raw(server.Host(), server.RoomPort());
        if (c.outcome == Outcome::Welcomed) {
            for (std::uint8_t byte : c.bytes) {
                // The pause, with Nagle's algorithm off in the connection, lets the bytes arrive
                // apart, so the server has to put header and body together over many reads.
                raw.SendBytes({byte});
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else {
            raw.SendBytes(c.bytes);
        }
        switch (c.outcome) {
            case Outcome::Closed:
                EXPECT_TRUE(raw.ClosedByServer()) << c.what;
                break;
            case Outcome::Refused: {
                auto refused = raw.Await<msg::Refused>();
                ASSERT_TRUE(refused) << c.what;
                EXPECT_EQ(refused->reason, room::Refusal::Invalid) << c.what;
                break;
            }
            case Outcome::Welcomed:
                EXPECT_TRUE(raw.Await<msg::Welcome>()) << c.what;
                break;
            case Outcome::ClientEnds:
                // Closing only the sending side tells the server that no more bytes come, while
                // this side can still see it close the connection.
                raw.Finish();
                EXPECT_TRUE(raw.ClosedByServer()) << c.what;
                break;
        }
        // Runs after each case, with a new room name each time, so damage done by one bad frame
        // shows up at that frame.
        ExpectAnotherRoomIsServed("After" + std::to_string(round++));
        if (c.logged) {
            EXPECT_NE(server.Log().find(c.logged), std::string::npos) << c.what << " not in the log";
        }
    }
}

TEST_F(RoomServiceTest, AVanishedClientIsTimedOutAndItsRoomIsTold) {
    // A separate server with a short timeout, so the other tests keep the default.
    ServerProcess quick({"--room-timeout", "1"});
    auto a = PlayerOn(quick, "A");
    auto gone = PlayerOn(quick, "gone");
    a->Send(msg::JoinOrCreateRoom{"Duel", {}});
    ASSERT_TRUE(a->Await<msg::RoomEntered>());
    gone->Send(msg::JoinOrCreateRoom{"Duel", {}});
    ASSERT_TRUE(gone->Await<msg::RoomEntered>());
    // A keeps talking; the other says nothing more and keeps its socket open. The room is told that it is
    // away (its seat waits for a rejoin).
    std::optional<msg::PlayerAway> away;
    // At most 20 rounds of 250 ms, about five seconds. The ping in each round keeps A itself from
    // being timed out.
    for (int i = 0; i < 20 && !away; ++i) {
        a->Send(msg::Ping{static_cast<std::uint32_t>(i)});
        away = a->Await<msg::PlayerAway>(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(away);
    // Actor numbers follow the order of entry; A had entered before the other player asked, so the
    // silent one is 2.
    EXPECT_EQ(away->actor, 2);
    EXPECT_TRUE(gone->ClosedByServer());
    EXPECT_NE(quick.Log().find("timed out"), std::string::npos);
}

TEST_F(RoomServiceTest, AClientThatStopsReadingIsDisconnected) {
    auto sender = Player("sender");
    // Built by hand instead of through Player, because the receive buffer has to be shrunk before
    // the greeting. With little room on this side, unread data backs up to the server sooner.
    auto reader = std::make_unique<RawRoomConnection>(server.Host(), server.RoomPort());
    reader->SetReceiveBuffer(4096);
    reader->Send(msg::Hello{room::kProtocolVersion, "v0.0.1", "reader"});
    ASSERT_TRUE(reader->Await<msg::Welcome>());
    reader->Send(msg::JoinOrCreateRoom{"Flood", {}});
    ASSERT_TRUE(reader->Await<msg::RoomEntered>());
    sender->Send(msg::JoinOrCreateRoom{"Flood", {}});
    ASSERT_TRUE(sender->Await<msg::RoomEntered>());

    // 60 KB calls to the others, while the reader reads nothing.
    std::vector<std::int32_t> bulk(4000, 123456789);
    std::optional<msg::PlayerLeft> left;
    for (int i = 0; i < 500 && !left; ++i) {
        sender->Send(msg::Call{1, room::Target::Others, "Bulk", {bulk, bulk, bulk}});
        // Looks for the news only after every 20th call, as each look can cost 50 ms. All 500
        // calls would come to about 30 MB.
        if (i % 20 == 19) {
            left = sender->Await<msg::PlayerLeft>(std::chrono::milliseconds(50));
        }
    }
    // The disconnection may be reported after the last look in the loop, so this waits once more
    // with the full five seconds.
    if (!left) {
        left = sender->Await<msg::PlayerLeft>();
    }
    ASSERT_TRUE(left);
    // The log has to name the full queue as the cause, since the reader could also have left the
    // room for another reason.
    EXPECT_NE(server.Log().find("send queue full"), std::string::npos);
    ExpectAnotherRoomIsServed("AfterTheFlood");
}

}  // namespace
