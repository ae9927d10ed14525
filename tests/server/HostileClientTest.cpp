/*
 * Sends malformed, oversized, slow and excess traffic over raw sockets to real server processes
 * and checks that each is answered or cut off as expected. A table of cases holds the exact bytes,
 * the statuses due in order and the fate of the connection; one loop plays them against a plain
 * and a TLS server, then proves that both still answer and that their stores are unchanged.
 * Further tests cover forged log lines and the caps on connections, where connections are held
 * open on purpose to use up the places.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

#include "server/RawHttp.h"
#include "server/StoreSnapshot.h"
#include "support/ServerProcess.h"
#include "support/TestCertificate.h"

namespace tallyra::test {
namespace {

using namespace std::chrono_literals;

// The server under attack keeps short bounds, so that the cases that wait for one are quick.
const std::vector<std::string> kShortBounds = {"--http-header-timeout", "1", "--http-body-timeout", "1",
                                               "--http-idle-timeout",   "2"};
// Must stay longer than every bound in kShortBounds, or a wait could run out before the server
// closes the connection.
constexpr auto kPastTheBound = 4s;

// What must happen to the connection once the last expected status has been read.
enum class End { Closes, StaysOpen };

// How a case's bytes are paced: step bytes at a time with a pause between. With a step of 1 and a
// pause of 100 ms, 60 bytes take about 6 s, well past the short bounds.
struct Drip {
    std::size_t step = 0;  // 0: everything at once
    std::chrono::milliseconds pause{0};
};

// Which of the two servers under attack a case goes to: the plain one, or the one serving TLS.
enum class Port { Plain, Tls };

// Filled by position in Cases(), so the order of the fields matters; drip and port come last
// because most cases leave them at their defaults.
struct HostileCase {
    const char* what;
    // Written to the socket as they stand, so they may hold NULs or break the protocol.
    std::string bytes;
    std::vector<int> statuses;  // the answers, in order; none when the connection is closed at a bound
    End end;
    Drip drip = {};
    Port port = Port::Plain;
};

// Follows a method and target directly, hence the leading space. It ends after the Host line
// without the blank line, so that callers can add more fields.
const std::string kHost = " HTTP/1.1\r\nHost: 127.0.0.1\r\n";

// Each entry in fields must bring its own CRLF; the one added here is the blank line that ends the
// header. The target is not encoded, so escapes such as %FF reach the server as written.
std::string Get(const std::string& target, const std::string& fields = "") {
    return "GET " + target + kHost + fields + "\r\n";
}

// The Content-Length is the true size of body. A case that wants surplus bytes appends them to the
// result.
std::string Post(const std::string& target, const std::string& body, const std::string& fields = "") {
    return "POST " + target + kHost + fields + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
           body;
}

// A chunked body of `bytes` bytes in chunks of 16 KiB, left unfinished (no last chunk).
std::string Chunked(const std::string& method, const std::string& target, std::size_t bytes) {
    std::string request = method + " " + target + kHost + "Transfer-Encoding: chunked\r\n\r\n";
    const std::size_t chunk = 16 * 1024;
    // Rounds up to whole chunks: 80 KiB gives 5 chunks, while 1100 KiB gives 69, which is 1104
    // KiB.
    for (std::size_t sent = 0; sent < bytes; sent += chunk) {
        // 4000 is 16384 in hexadecimal and has to change together with chunk.
        request += "4000\r\n" + std::string(chunk, 'x') + "\r\n";
    }
    // Without the closing zero-size chunk the body never ends, so a 413 can only come from
    // counting the bytes as they arrive.
    return request;
}

// Builds count fields with distinct names. The Host line comes on top, so Fields(101) makes a
// request with 102 fields.
std::string Fields(int count) {
    std::string fields;
    for (int i = 0; i < count; ++i) {
        fields += "X-Field-" + std::to_string(i) + ": v\r\n";
    }
    return fields;
}

// The first bytes of a TLS ClientHello.
const std::string kTlsHello =
    std::string("\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03", 11) + std::string(32, '\x2a');

// Strings holding a NUL are built with an explicit length, since a std::string made from a plain
// literal would stop at the NUL: "X-Nul: a\0b\r\n" is 12 bytes. Limits are tested from more than
// one side: a declared length of 70000 gets 413 with no body sent, and a query of 9 KiB gets 414
// where one of 20 KiB gets 431.
std::vector<HostileCase> Cases() {
    // Two results need a second look. An escaped new line in the path is valid text that matches
    // no route, so it gets 404 and not 400. Where Content-Length is shorter than what is sent, the
    // body {} earns the first 400, and the bytes left over are then read as a request of their own
    // and earn the second.
    return {
        {"invalid UTF-8 in the path", Get("/%FF"), {400}, End::Closes},
        {"a character cut short in the path", Get("/social/%C3"), {400}, End::Closes},
        {"NUL in the path", Get("/health%00"), {400}, End::Closes},
        {"a broken percent escape", Get("/health%G0"), {400}, End::Closes},
        {"invalid UTF-8 in the query", Get("/social/graph/me?fields=%FF"), {400}, End::Closes},
        {"NUL in the query", Get("/social/pictures/1?size=%00"), {400}, End::Closes},
        {"a new line in the path", Get("/x%0AINFO%20fake"), {404}, End::Closes},
        {"a chunked body over the route's limit, never finished",
         Chunked("POST", "/social/login", 80 * 1024),
         {413},
         End::Closes},
        {"a chunked picture over its limit, never finished",
         Chunked("PUT", "/social/me/picture", 1100 * 1024),
         {413},
         End::Closes},
        {"a Content-Length over every route's limit",
         "POST /social/login" + kHost + "Content-Length: 10000000000\r\n\r\n",
         {413},
         End::Closes},
        {"a Content-Length over the route's limit",
         "POST /social/login" + kHost + "Content-Length: 70000\r\n\r\n",
         {413},
         End::Closes},
        {"a Content-Length longer than the body",
         "POST /social/login" + kHost + "Content-Length: 100\r\n\r\n{}",
         {},
         End::Closes},
        {"a Content-Length shorter than the body",
         Post("/social/login", "{}") + "NOT A REQUEST\r\n\r\n",
         {400, 400},
         End::Closes},
        {"two Content-Lengths",
         "POST /social/login" + kHost + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
         {400},
         End::Closes},
        {"Content-Length beside chunked",
         "POST /social/login" + kHost +
             "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         {400},
         End::Closes},
        {"a chunk size past 64 bits",
         "POST /social/login" + kHost + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFF\r\n",
         {400},
         End::Closes},
        {"too many header fields", Get("/health", Fields(101)), {431}, End::Closes},
        {"a header field over the size limit",
         Get("/health", "X-Big: " + std::string(17 * 1024, 'b') + "\r\n"),
         {431},
         End::Closes},
        {"a request line over 8 KiB", Get("/health?x=" + std::string(9 * 1024, 'q')), {414}, End::Closes},
        {"a request line over the header limit",
         Get("/health?x=" + std::string(20 * 1024, 'q')),
         {431},
         End::Closes},
        {"a header with no colon", Get("/health", "NoColonHere\r\n"), {400}, End::Closes},
        {"NUL in a header value", Get("/health", std::string("X-Nul: a\0b\r\n", 12)), {400}, End::Closes},
        {"bare line feeds", "GET /health HTTP/1.1\nHost: 127.0.0.1\n\n", {400}, End::Closes},
        {"an unknown method", "BREW /health" + kHost + "\r\n", {404}, End::Closes},
        {"HTTP/2's preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", {505}, End::Closes},
        {"HTTP/1.2", "GET /health HTTP/1.2\r\nHost: 127.0.0.1\r\n\r\n", {505}, End::Closes},
        {"spaces in the target", "GET /a b c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {400}, End::Closes},
        {"a TLS handshake to the plain port", kTlsHello, {400}, End::Closes},
        {"a header dripped byte by byte past the deadline",
         "GET /health" + kHost + "X-Slow: " + std::string(60, 's'),
         {},
         End::Closes,
         {1, 100ms}},
        {"a body dripped past its deadline",
         "POST /social/login" + kHost + "Content-Length: 60\r\n\r\n" + std::string(60, ' '),
         {},
         End::Closes,
         {1, 100ms}},
        {"a connection never written to", "", {}, End::Closes},
        {"pipelined requests",
         Get("/health") + Get("/health") + Get("/health"),
         {200, 200, 200},
         End::StaysOpen},
        {"HTTP/1.0", "GET /health HTTP/1.0\r\n\r\n", {200}, End::Closes},
        {"HTTP/1.0 kept alive",
         "GET /health HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
         {200},
         End::StaysOpen},
        {"an absolute-form target",
         "GET http://127.0.0.1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
         {200},
         End::StaysOpen},
        {"a kept-alive connection left idle", Get("/health"), {200}, End::Closes},
        {"plain text to the TLS port", Get("/health"), {}, End::Closes, {}, Port::Tls},
        {"a connection to the TLS port never written to", "", {}, End::Closes, {}, Port::Tls},
    };
}

// Plays every case on a connection of its own, then checks both servers, whichever of them the
// case went to.
TEST(HostileClientTest, EachIsRefusedOrCutAtItsBoundAndTheServerGoesOn) {
    ServerProcess server(kShortBounds);
    TestCertificate certificate;
    auto tlsArgs = certificate.ServerArgs();
    tlsArgs.insert(tlsArgs.end(), kShortBounds.begin(), kShortBounds.end());
    ServerProcess tlsServer(tlsArgs);
    httplib::SSLClient tlsProbe(tlsServer.Host(), tlsServer.HttpPort());
    // The probe trusts the test's own certificate, so verification can stay on.
    tlsProbe.set_ca_cert_path(certificate.Certificate().c_str());
    tlsProbe.enable_server_certificate_verification(true);
    // Taken before the first case, so a write caused by any of them shows up as a difference.
    const std::string before = StoreSnapshot(server);
    const std::string tlsBefore = StoreSnapshot(tlsServer);
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.what);
        {
            const ServerProcess& target = c.port == Port::Tls ? tlsServer : server;
            RawHttp attacker(target.Host(), target.HttpPort());
            bool sentAll =
                c.drip.step == 0 ? attacker.Send(c.bytes) : attacker.Drip(c.bytes, c.drip.step, c.drip.pause);
            // Only a drip has its sending checked. A case sent at once may be refused before its
            // last byte is out, so a failed send proves nothing there.
            if (c.drip.step > 0) {
                EXPECT_FALSE(sentAll) << "the server let the drip go on past its deadline";
            }
            if (c.statuses.empty()) {
                // Cut at the bound, with no answer: 0 is a close before any status line.
                EXPECT_EQ(attacker.ReadStatus(kPastTheBound), 0) << attacker.LastBody();
            }
            // Reads one answer per expected status, in order, which is how three pipelined
            // requests must yield three answers on one connection.
            for (int status : c.statuses) {
                EXPECT_EQ(attacker.ReadStatus(5s), status) << attacker.LastBody();
                if (status >= 400) {
                    EXPECT_NE(attacker.LastBody().find("\"error\""), std::string::npos)
                        << attacker.LastBody();
                }
            }
            if (c.end == End::Closes) {
                // Also covers the connection left idle after a 200, which closes only when the
                // idle bound runs out.
                EXPECT_TRUE(attacker.ClosedWithin(kPastTheBound));
            } else {
                // The wait is kept far below the idle bound, after which a healthy connection
                // would be closed too.
                EXPECT_FALSE(attacker.ClosedWithin(300ms));
            }
        }
        RawHttp probe(server.Host(), server.HttpPort());
        // Asserted, not expected: once a server has stopped answering, the remaining cases would
        // tell nothing.
        ASSERT_TRUE(probe.Send(Get("/health")));
        ASSERT_EQ(probe.ReadStatus(5s), 200) << "the server stopped answering";
        auto tlsHealth = tlsProbe.Get("/health");
        ASSERT_TRUE(tlsHealth && tlsHealth->status == 200) << "the TLS server stopped answering";
        EXPECT_EQ(StoreSnapshot(server), before);
        EXPECT_EQ(StoreSnapshot(tlsServer), tlsBefore);
    }
}

// The target decodes to a line break followed by text shaped like a log line, so a log that wrote
// it raw would gain a believable entry.
TEST(HostileClientTest, LogLinesCannotBeForgedAndAFloodOfRefusalsLogsLittle) {
    ServerProcess server;
    // Leaves the lines logged at startup out of the size checked at the end.
    const std::size_t logBefore = server.Log().size();
    for (int i = 0; i < 1000; ++i) {
        RawHttp attacker(server.Host(), server.HttpPort());
        attacker.Send(Get("/x%0A[2026-01-01%2000:00:00.000]%20[tallyra-server]%20[info]%20forged%0D"));
        ASSERT_EQ(attacker.ReadStatus(5s), 404);
    }
    // The log is read after the stop, so it cannot grow while it is being checked.
    server.Stop();
    const std::string log = server.Log();
    EXPECT_EQ(log.find("\n[2026-01-01"), std::string::npos) << "a request wrote a line of its own";
    // The line break has to appear as the four characters \x0a, on the same line as the rest.
    EXPECT_NE(log.find("\\x0a[2026-01-01"), std::string::npos) << "the refusal was not logged, escaped";
    EXPECT_NE(log.find("held back"), std::string::npos);
    // Over 1000 requests this allows fewer than 10 bytes each, so the log cannot hold a line for
    // every refusal.
    EXPECT_LT(log.size() - logBefore, 10'000u) << log;
}

// A connection that /health answered on, tried again until the server has seen earlier connections close
// (the fixture's own check among them) and has a place for it; null when none came within 10 s.
std::unique_ptr<RawHttp> Served(const ServerProcess& server) {
    // The deadline is checked only between attempts, so a last attempt that waits for its status
    // can run past the 10 s.
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        auto connection = std::make_unique<RawHttp>(server.Host(), server.HttpPort());
        // A 503 means that no place is free yet. That connection is dropped at the end of the pass
        // and a new one is opened.
        if (connection->Send(Get("/health")) && connection->ReadStatus(5s) == 200) {
            return connection;
        }
        std::this_thread::sleep_for(50ms);
    }
    return nullptr;
}

TEST(HostileClientTest, ConnectionsAreCappedPerAddressAndFreedWhenTheyClose) {
    ServerProcess server({"--http-max-connections-per-address", "3"});
    // Owning the connections keeps them open, and with them the three places they take.
    std::vector<std::unique_ptr<RawHttp>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(Served(server));
        ASSERT_TRUE(held.back());
    }
    RawHttp fourth(server.Host(), server.HttpPort());
    // Nothing was sent on this connection: the 503 comes for connecting at all.
    EXPECT_EQ(fourth.ReadStatus(5s), 503);
    EXPECT_TRUE(fourth.ClosedWithin(kPastTheBound));

    // Destroys the third connection. The server may notice the close a little later, which is why
    // Served retries.
    held.pop_back();
    EXPECT_TRUE(Served(server)) << "the closed connection's place was not freed";
}

TEST(HostileClientTest, ConnectionsAreCappedInTotal) {
    ServerProcess server({"--http-max-connections", "2"});
    auto first = Served(server);
    auto second = Served(server);
    // Both stay in scope to the end of the test, so the total of 2 remains used up when the third
    // connects.
    ASSERT_TRUE(first && second);
    RawHttp third(server.Host(), server.HttpPort());
    EXPECT_EQ(third.ReadStatus(5s), 503);
    // The two already in are served on.
    ASSERT_TRUE(first->Send(Get("/health")));
    EXPECT_EQ(first->ReadStatus(5s), 200);
}

}  // namespace
}  // namespace tallyra::test
