// The room service over TCP and over TLS, against the real tallyra-server on 127.0.0.1: the same
// behaviours on both wires.
#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "server/room/RoomService.h"
#include "support/ServerProcess.h"
#include "support/TestCertificate.h"
#include "tests/server/room/RawRoomConnection.h"

namespace {

namespace room = net::room;
namespace msg = net::room::msg;
using tallyra::test::RawRoomConnection;
using tallyra::test::ServerProcess;
using tallyra::test::TestCertificate;

enum class Wire { Tcp, Tls };

std::vector<std::uint8_t> Header(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::vector<std::uint8_t> FrameBytes(const std::vector<std::uint8_t>& payload) {
    auto bytes = Header(static_cast<std::uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<std::uint8_t> HelloBytes() {
    return *room::Encode(room::ClientMessage{msg::Hello{1, "v0.0.1", "raw"}});
}

// The first bytes a TLS client sends: its ClientHello.
std::vector<std::uint8_t> ClientHelloBytes() {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(context);
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, BIO_new(BIO_s_mem()), out);
    SSL_connect(ssl);
    char* data = nullptr;
    long size = BIO_get_mem_data(out, &data);
    std::vector<std::uint8_t> bytes(data, data + size);
    SSL_free(ssl);
    SSL_CTX_free(context);
    return bytes;
}

class RoomServiceTest : public ::testing::TestWithParam<Wire> {
protected:
    // The server's arguments for this test's wire, with `args` besides.
    std::vector<std::string> Args(std::vector<std::string> args = {}) const {
        if (GetParam() == Wire::Tls) {
            auto tls = certificate.ServerArgs();
            args.insert(args.end(), tls.begin(), tls.end());
        }
        return args;
    }
    std::unique_ptr<RawRoomConnection> Player(const std::string& name,
                                              const std::string& version = "v0.0.1") {
        return PlayerOn(server, name, version);
    }
    static std::unique_ptr<RawRoomConnection> PlayerOn(ServerProcess& on, const std::string& name,
                                                       const std::string& version = "v0.0.1") {
        auto connection = std::make_unique<RawRoomConnection>(on);
        connection->Send(msg::Hello{room::kProtocolVersion, version, name});
        EXPECT_TRUE(connection->Await<msg::Welcome>()) << name;
        return connection;
    }

    // Two players meet in a fresh room and one relayed call goes round: the service still serves rooms.
    void ExpectAnotherRoomIsServed(const std::string& roomName) {
        auto a = Player("A");
        auto b = Player("B");
        a->Send(msg::JoinOrCreateRoom{roomName, {}});
        ASSERT_TRUE(a->Await<msg::RoomEntered>()) << roomName;
        b->Send(msg::JoinOrCreateRoom{roomName, {}});
        ASSERT_TRUE(b->Await<msg::RoomEntered>()) << roomName;
        b->Send(msg::Call{1, room::Target::AllViaServer, "SelectionDelayMultiPlayer", {}});
        EXPECT_TRUE(a->Await<msg::CallEvent>()) << roomName;
        EXPECT_TRUE(b->Await<msg::CallEvent>()) << roomName;
    }

    TestCertificate certificate;
    ServerProcess server{Args()};
};

TEST_P(RoomServiceTest, MalformedFramesAreRefusedAndTheServerGoesOn) {
    enum class Outcome { Closed, Refused, Welcomed, ClientEnds };
    // Bytes go inside the wire's stream; Bare ones go on the TCP connection as they are.
    enum class On { Both, Tcp, Tls, TlsBare };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        Outcome outcome;
        const char* logged;
        On on = On::Both;
    };
    auto unknownType = FrameBytes({0x91, 0x4D});
    auto badUtf8 = FrameBytes({0x95, 0x0A, 0x01, 0x00, 0xA2, 'x', 0xFF, 0x90});
    auto afterHello = [](std::vector<std::uint8_t> frame) {
        auto bytes = HelloBytes();
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        return bytes;
    };
    auto truncatedBody = Header(100);
    truncatedBody.insert(truncatedBody.end(), {0x93, 0x01});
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
        {"TLS to the plain port", ClientHelloBytes(), Outcome::Closed, "frame above 65536 bytes", On::Tcp},
        {"plain text to the TLS port", HelloBytes(), Outcome::Closed, "TLS handshake failed", On::TlsBare},
    };
    const bool tls = GetParam() == Wire::Tls;
    int round = 0;
    for (const auto& c : cases) {
        if ((c.on == On::Tcp && tls) || ((c.on == On::Tls || c.on == On::TlsBare) && !tls)) {
            continue;
        }
        std::optional<RawRoomConnection> bare;
        std::optional<RawRoomConnection> framed;
        if (c.on == On::TlsBare) {
            bare.emplace(server.Host(), server.RoomPort());
        } else {
            framed.emplace(server);
        }
        RawRoomConnection& raw = bare ? *bare : *framed;
        if (c.outcome == Outcome::Welcomed) {
            for (std::uint8_t byte : c.bytes) {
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
                raw.Finish();
                EXPECT_TRUE(raw.ClosedByServer()) << c.what;
                break;
        }
        ExpectAnotherRoomIsServed("After" + std::to_string(round++));
        if (c.logged) {
            EXPECT_NE(server.Log().find(c.logged), std::string::npos) << c.what << " not in the log";
        }
    }
}

TEST_P(RoomServiceTest, AHostileClientLeavesABoundedLogWithNoFakeLine) {
    // 100,000 refused frames from one client that reconnects: 200 connections of 500 frames (within the
    // rate's burst), each frame answered before the next connection.
    const std::string fake = "x\nroom: peer 10.0.0.1:1 let go: fake";
    const std::vector<std::vector<std::uint8_t>> hostile = {
        *room::Encode(room::ClientMessage{msg::JoinRoom{fake}}),
        *room::Encode(room::ClientMessage{msg::LeaveRoom{}}),
        *room::Encode(room::ClientMessage{msg::LeaveLobby{}}),
        FrameBytes({0x91, 0x4D}),  // unknown message type
    };
    constexpr int kConnections = 200;
    constexpr int kFramesEach = 500;
    for (int connection = 0; connection < kConnections; ++connection) {
        RawRoomConnection raw(server);
        auto bytes = HelloBytes();
        for (int i = 0; i < kFramesEach; ++i) {
            // Unknown types count toward the refusals that end a connection: fewer than that here.
            const auto& frame = hostile[i % 50 == 49 ? 3 : i % 3];
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        ASSERT_TRUE(raw.SendBytes(bytes));
        int refused = 0;
        while (refused < kFramesEach && raw.Await<msg::Refused>()) {
            ++refused;
        }
        ASSERT_EQ(refused, kFramesEach) << "connection " << connection;
    }
    ExpectAnotherRoomIsServed("AfterTheHostile");
    server.Stop();

    const std::string log = server.Log();
    RecordProperty("log_bytes", static_cast<int>(log.size()));
    EXPECT_LT(log.size(), 32u * 1024) << "100,000 refusals wrote " << log.size() << " bytes of log";
    EXPECT_NE(log.find("refused: "), std::string::npos);
    EXPECT_NE(log.find(" similar lines from 127.0.0.1 held back"), std::string::npos) << log;
    EXPECT_NE(log.find("no room named \"x\\x0aroom: peer 10.0.0.1:1 let go: fake\""), std::string::npos)
        << log;
    // Every line is one the server began: none starts with a client's text.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("[", 0), 0u) << line;
    }
}

TEST_P(RoomServiceTest, AVanishedClientIsTimedOutAndItsRoomIsTold) {
    ServerProcess quick(Args({"--room-timeout", "1"}));
    auto a = PlayerOn(quick, "A");
    auto gone = PlayerOn(quick, "gone");
    a->Send(msg::JoinOrCreateRoom{"Duel", {}});
    ASSERT_TRUE(a->Await<msg::RoomEntered>());
    gone->Send(msg::JoinOrCreateRoom{"Duel", {}});
    ASSERT_TRUE(gone->Await<msg::RoomEntered>());
    // A keeps talking; the other says nothing more and keeps its socket open. The room is told that it is
    // away (its seat waits for a rejoin).
    std::optional<msg::PlayerAway> away;
    for (int i = 0; i < 20 && !away; ++i) {
        a->Send(msg::Ping{static_cast<std::uint32_t>(i)});
        away = a->Await<msg::PlayerAway>(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(away);
    EXPECT_EQ(away->actor, 2);
    EXPECT_TRUE(gone->ClosedByServer());
    EXPECT_NE(quick.Log().find("timed out"), std::string::npos);
}

// --room-seat-kept sets how long the seat of a vanished client waits: the room hears it is away for that
// many seconds, or, with 0, that it left.
TEST_P(RoomServiceTest, AVanishedClientsSeatIsKeptForTheSecondsAsked) {
    for (const auto& [seconds, kept] : {std::pair{"3", true}, std::pair{"0", false}}) {
        ServerProcess quick(Args({"--room-timeout", "1", "--room-seat-kept", seconds}));
        auto a = PlayerOn(quick, "A");
        auto gone = PlayerOn(quick, "gone");
        a->Send(msg::JoinOrCreateRoom{"Duel", {}});
        ASSERT_TRUE(a->Await<msg::RoomEntered>());
        gone->Send(msg::JoinOrCreateRoom{"Duel", {}});
        ASSERT_TRUE(gone->Await<msg::RoomEntered>());
        std::optional<msg::PlayerAway> away;
        std::optional<msg::PlayerLeft> left;
        for (int i = 0; i < 20 && !away && !left; ++i) {
            a->Send(msg::Ping{static_cast<std::uint32_t>(i)});
            if (kept) {
                away = a->Await<msg::PlayerAway>(std::chrono::milliseconds(250));
            } else {
                left = a->Await<msg::PlayerLeft>(std::chrono::milliseconds(250));
            }
        }
        if (kept) {
            ASSERT_TRUE(away) << seconds;
            EXPECT_EQ(away->secondsLeft, 3);
        } else {
            ASSERT_TRUE(left) << seconds;
            EXPECT_EQ(left->actor, 2);
        }
    }
}

TEST_P(RoomServiceTest, AClientThatStopsReadingIsDisconnected) {
    auto sender = Player("sender");
    auto reader = std::make_unique<RawRoomConnection>(server);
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
        if (i % 20 == 19) {
            left = sender->Await<msg::PlayerLeft>(std::chrono::milliseconds(50));
        }
    }
    if (!left) {
        left = sender->Await<msg::PlayerLeft>();
    }
    ASSERT_TRUE(left);
    EXPECT_NE(server.Log().find("send queue full"), std::string::npos);
    ExpectAnotherRoomIsServed("AfterTheFlood");
}

// Past the per-address cap a new connection is refused as by a full server, logged, and the connections
// already open go on; a place that frees is taken again.
TEST_P(RoomServiceTest, ConnectionsPastThePerAddressCapAreRefused) {
    ServerProcess capped(Args({"--room-max-connections-per-address", "3"}));
    std::vector<std::unique_ptr<RawRoomConnection>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(PlayerOn(capped, "P" + std::to_string(i)));
    }
    {
        // A TLS client cannot read a plain goodbye: it sees its handshake end.
        RawRoomConnection fourth(capped.Host(), capped.RoomPort());
        if (GetParam() == Wire::Tls) {
            EXPECT_THROW(fourth.StartTls(capped.TlsCertificate()), std::runtime_error);
        } else {
            auto goodbye = fourth.Await<msg::Goodbye>();
            ASSERT_TRUE(goodbye);
            EXPECT_EQ(goodbye->reason, room::GoodbyeReason::ServerFull);
            EXPECT_TRUE(fourth.ClosedByServer());
        }
    }
    EXPECT_NE(capped.Log().find("more than 3 connections from 127.0.0.1"), std::string::npos);
    open[0]->Send(msg::JoinOrCreateRoom{"Still", {}});
    EXPECT_TRUE(open[0]->Await<msg::RoomEntered>());
    open.pop_back();
    bool welcomed = false;
    for (int i = 0; i < 50 && !welcomed; ++i) {  // the server notices the close on its own time
        RawRoomConnection again(capped);
        again.Send(msg::Hello{room::kProtocolVersion, "v0.0.1", "again"});
        welcomed = again.Await<msg::Welcome>(std::chrono::milliseconds(200)).has_value();
    }
    EXPECT_TRUE(welcomed);
}

// A lobby of 1,000 listed rooms of about 3 KB each is 3 MB of list, three times the send queue's bound: a
// newcomer gets all of it, a part at a time as it reads, and stays.
TEST_P(RoomServiceTest, ANewcomerToABigLobbyGetsTheWholeListAndStays) {
    // The owners and the newcomer say nothing while the thousand rooms are made and listed, which on a
    // loaded machine takes longer than the 10 s of silence after which a client is let go (its rooms
    // leaving the list): they are given the hour.
    ServerProcess big(Args({"--room-max-connections-per-address", "2000", "--room-creates-per-address",
                            "100000", "--room-timeout", "3600"}));
    room::RoomOptions options;
    for (const char* key : {"a", "b", "c"}) {
        options.properties[key] = std::string(1000, key[0]);
        options.listedProperties.push_back(key);
    }
    constexpr int kRooms = 1000;
    std::vector<std::unique_ptr<RawRoomConnection>> owners;
    for (int i = 0; i < kRooms; ++i) {
        owners.push_back(std::make_unique<RawRoomConnection>(big));
        auto bytes =
            *room::Encode(room::ClientMessage{msg::Hello{room::kProtocolVersion, "v0.0.1", "owner"}});
        auto create =
            *room::Encode(room::ClientMessage{msg::CreateRoom{"Room" + std::to_string(i), options}});
        bytes.insert(bytes.end(), create.begin(), create.end());
        ASSERT_TRUE(owners.back()->SendBytes(bytes));
    }
    for (auto& owner : owners) {
        ASSERT_TRUE(owner->Await<msg::RoomEntered>(std::chrono::seconds(30)));
    }
    auto newcomer = PlayerOn(big, "newcomer");
    newcomer->Send(msg::JoinLobby{});
    std::set<std::string> listed;
    while (listed.size() < kRooms) {
        auto list = newcomer->Await<msg::RoomList>(std::chrono::seconds(30));
        ASSERT_TRUE(list) << listed.size() << " rooms listed";
        for (const auto& entry : list->entries) {
            EXPECT_FALSE(entry.removed) << entry.name;
            EXPECT_EQ(entry.properties.size(), 3u);
            listed.insert(entry.name);
        }
    }
    newcomer->Send(msg::JoinOrCreateRoom{"AfterTheList", {}});
    EXPECT_TRUE(newcomer->Await<msg::RoomEntered>());
    EXPECT_EQ(big.Log().find("send queue full"), std::string::npos);
}

// A server started with few descriptors takes its connection cap from them: the clients past it are
// refused as by a full server before the process runs out, the clients it holds are served, and once some
// leave new ones are welcomed.
TEST(RoomServiceTcp, TheConnectionCapFollowsTheDescriptorLimit) {
    ServerProcess server({}, 256);  // a cap of 64
    std::vector<std::unique_ptr<RawRoomConnection>> held;
    for (int i = 0; i < 64; ++i) {
        held.push_back(std::make_unique<RawRoomConnection>(server));
        held.back()->Send(msg::Hello{room::kProtocolVersion, "v0.0.1", "P" + std::to_string(i)});
        ASSERT_TRUE(held.back()->Await<msg::Welcome>()) << i;
    }
    for (int i = 0; i < 3; ++i) {
        RawRoomConnection more(server);
        auto goodbye = more.Await<msg::Goodbye>();
        ASSERT_TRUE(goodbye) << i;
        EXPECT_EQ(goodbye->reason, room::GoodbyeReason::ServerFull);
        EXPECT_TRUE(more.ClosedByServer());
    }
    EXPECT_NE(server.Log().find("refused: more than 64 connections"), std::string::npos);
    held[0]->Send(msg::JoinOrCreateRoom{"StillServed", {}});
    EXPECT_TRUE(held[0]->Await<msg::RoomEntered>());

    held.resize(held.size() - 5);
    bool welcomed = false;
    for (int i = 0; i < 50 && !welcomed; ++i) {  // the server notices the closes on its own time
        RawRoomConnection again(server);
        again.Send(msg::Hello{room::kProtocolVersion, "v0.0.1", "again"});
        welcomed = again.Await<msg::Welcome>(std::chrono::milliseconds(200)).has_value();
    }
    EXPECT_TRUE(welcomed);
    EXPECT_EQ(server.Stop(), 0);
}

TEST(RoomServiceTls, HandshakesCountTowardTheCapAndOneNotDoneInTimeIsCut) {
    TestCertificate certificate;
    server::room::RoomServiceOptions options;
    options.maxConnections = 2;
    options.handshakeTimeout = std::chrono::milliseconds(500);
    options.tls = {certificate.Certificate(), certificate.Key()};
    server::room::RoomService service(options);
    const int port = service.Start("127.0.0.1", 0);
    const auto opened = std::chrono::steady_clock::now();

    // Two clients connect and never begin their handshakes: the service is full.
    RawRoomConnection silentA("127.0.0.1", port);
    RawRoomConnection silentB("127.0.0.1", port);
    RawRoomConnection refused("127.0.0.1", port);
    EXPECT_THROW(refused.StartTls(certificate.Certificate().string()), std::runtime_error);

    // At their deadline they are cut, and the places they held are free again.
    EXPECT_TRUE(silentA.ClosedByServer());
    EXPECT_TRUE(silentB.ClosedByServer());
    EXPECT_GE(std::chrono::steady_clock::now() - opened, std::chrono::milliseconds(450));
    RawRoomConnection player("127.0.0.1", port);
    player.StartTls(certificate.Certificate().string());
    player.Send(msg::Hello{room::kProtocolVersion, "v0.0.1", "late"});
    EXPECT_TRUE(player.Await<msg::Welcome>());
    service.Stop();
}

INSTANTIATE_TEST_SUITE_P(Wires, RoomServiceTest, ::testing::Values(Wire::Tcp, Wire::Tls),
                         [](const auto& info) { return info.param == Wire::Tls ? "Tls" : "Tcp"; });

}  // namespace
