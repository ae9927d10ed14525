// The service clients' HTTP calls over https: the server's certificate is verified, and a refusal says why.
#include <gtest/gtest.h>

#include "engine/MainThreadQueue.h"
#include "sdk/http/HttpWorker.h"
#include "support/FreePort.h"
#include "support/HttpsServer.h"
#include "support/ServerProcess.h"
#include "support/TcpProxy.h"
#include "support/TestCertificate.h"

namespace tallyra::test {
namespace {

// Each case pairs a server with the host it is called by and the CA file the caller trusts. Only
// the first two match in all three and get an answer; the others must fail with a reason that
// tells them apart.
TEST(HttpWorker, HttpsCallsGoOnlyToAServerWhoseCertificateVerifies) {
    TestCertificate served;
    TestCertificate other("another server");
    TestCertificate elsewhere("elsewhere", "DNS:elsewhere.test");
    HttpsServer server(served);
    HttpsServer misnamed(elsewhere);
    struct Case {
        const char* what;
        // A reference, so both servers are declared before the table and stay up while the loop
        // runs.
        const HttpsServer& to;
        std::string host;
        std::string caFile;
        std::string error;  // empty: answered
    };
    const Case cases[] = {
        {"its certificate, by IP address", server, "127.0.0.1", served.Certificate().string(), ""},
        {"its certificate, by name", server, "localhost", served.Certificate().string(), ""},
        {"another certificate trusted", server, "127.0.0.1", other.Certificate().string(),
         "cannot reach https://127.0.0.1:" + std::to_string(server.Port()) +
             ": certificate refused: self-signed certificate"},
        {"the system's store", server, "127.0.0.1", "", "certificate refused: self-signed certificate"},
        {"a certificate for another name", misnamed, "127.0.0.1", elsewhere.Certificate().string(),
         ": the certificate is not for 127.0.0.1"},
        {"no CA file there", server, "127.0.0.1", "/nonexistent/ca.pem",
         "cannot read the CA file /nonexistent/ca.pem"},
    };
    engine::MainThreadQueue queue;
    for (const auto& c : cases) {
        // The CA file is part of the endpoint, so each case needs a worker of its own. The third
        // value turns TLS on.
        sdk::http::HttpWorker worker(queue, {c.host, c.to.Port(), true, c.caFile});
        sdk::http::Answer answer = worker.SendNow({"GET", "/hello"});
        if (c.error.empty()) {
            EXPECT_EQ(answer.status, 200) << c.what << ": " << answer.transportError;
            EXPECT_EQ(answer.body, "hello") << c.what;
        } else {
            // Status 0 means that no HTTP answer came at all, so the call failed in the transport
            // and not by a server's error status.
            EXPECT_EQ(answer.status, 0) << c.what;
            // The expected text may stand anywhere in the message, which lets a case give only the
            // part that matters to it.
            EXPECT_NE(answer.transportError.find(c.error), std::string::npos)
                << c.what << ": " << answer.transportError;
        }
    }
}

// A missing port becomes 80 for http and 443 for https, a lone trailing slash is dropped and the
// scheme may be in capitals. An IPv6 host is kept without its brackets, and BaseUrl() puts them
// back.
TEST(HttpWorker, ServerAddressesAreReadFromHttpAndHttpsUrls) {
    struct Case {
        const char* url;
        bool valid;
        std::string host;
        int port;
        bool tls;
        std::string baseUrl;
    };
    // The refused rows leave out the last four fields, which are then empty or zero and are not
    // compared. Ports 0 and 65536 lie just outside the valid range of 1 to 65535.
    const Case cases[] = {
        {"http://127.0.0.1:8750", true, "127.0.0.1", 8750, false, "http://127.0.0.1:8750"},
        {"https://quiz.example.org/", true, "quiz.example.org", 443, true, "https://quiz.example.org:443"},
        {"HTTP://localhost", true, "localhost", 80, false, "http://localhost:80"},
        {"https://[::1]:9443", true, "::1", 9443, true, "https://[::1]:9443"},
        {"ftp://127.0.0.1:21", false},
        {"127.0.0.1:8750", false},
        {"https://", false},
        {"https://host:0", false},
        {"https://host:65536", false},
        {"https://host:87x", false},
        {"https://host:", false},
        {"https://host/api", false},
        {"https://user@host", false},
        {"https://ho st", false},
        {"https://[::1", false},
    };
    for (const auto& c : cases) {
        auto endpoint = sdk::http::Endpoint::FromUrl(c.url);
        // A mismatch ends the test here, so the check below only passes over addresses that were
        // meant to be refused.
        ASSERT_EQ(endpoint.has_value(), c.valid) << c.url;
        if (!endpoint) {
            continue;
        }
        EXPECT_EQ(endpoint->host, c.host) << c.url;
        EXPECT_EQ(endpoint->port, c.port) << c.url;
        EXPECT_EQ(endpoint->tls, c.tls) << c.url;
        EXPECT_EQ(endpoint->BaseUrl(), c.baseUrl) << c.url;
    }
}

// The servers keep the order of the list. One bad entry refuses the whole list, be it an empty
// one, one with a space before it or one with another scheme.
TEST(HttpWorker, ACommaSeparatedListNamesEveryServerOfADeployment) {
    struct Case {
        const char* urls;
        std::vector<std::string> baseUrls;  // empty: refused
    };
    const Case cases[] = {
        {"http://127.0.0.1:8750", {"http://127.0.0.1:8750"}},
        {"http://10.0.0.1:8750,https://quiz.example.org",
         {"http://10.0.0.1:8750", "https://quiz.example.org:443"}},
        {"http://a:1,http://b:2,http://c:3", {"http://a:1", "http://b:2", "http://c:3"}},
        {"http://a:1,", {}},
        {",http://a:1", {}},
        {"http://a:1, http://b:2", {}},
        {"http://a:1,ftp://b:2", {}},
    };
    for (const auto& c : cases) {
        auto endpoint = sdk::http::Endpoint::FromUrls(c.urls);
        std::vector<std::string> got;
        // A refused list gives no endpoint, so the loop does not run and got stays empty, which is
        // what the refused rows expect.
        for (std::size_t i = 0; endpoint && i < endpoint->Count(); ++i) {
            got.push_back(endpoint->At(i).BaseUrl());
        }
        EXPECT_EQ(got, c.baseUrls) << c.urls;
    }
}

TEST(HttpWorker, CallsAreSpreadOverEveryServerAndPassOverOneThatIsDown) {
    ServerProcess server;
    TcpProxy first(server.Host(), server.HttpPort());
    TcpProxy second(server.Host(), server.HttpPort());
    engine::MainThreadQueue queue;
    {
        // The endpoint itself names the first server, and more holds the others. Both addresses
        // are proxies to the same server process, so the proxies' counters show which way a call
        // went.
        sdk::http::Endpoint endpoint{first.Host(), first.Port()};
        endpoint.more.push_back({second.Host(), second.Port(), false});
        sdk::http::HttpWorker worker(queue, endpoint);
        // Six calls over two addresses make three each. The proxies count connections, so the
        // exact numbers also need a new connection for each call.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(worker.SendNow({"GET", "/health"}).status, 200);
        }
        EXPECT_EQ(first.Accepted(), 3);
        EXPECT_EQ(second.Accepted(), 3);
    }
    // Nothing listens at the first address: every call is answered by the other, whoever's turn it was.
    RefusingLoopbackPort away;
    sdk::http::Endpoint endpoint{"127.0.0.1", away.Port()};
    endpoint.more.push_back({second.Host(), second.Port(), false});
    sdk::http::HttpWorker worker(queue, endpoint);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(worker.SendNow({"GET", "/health"}).status, 200);
    }
    // The counter goes on from the block above: 3 calls from there and all 4 from here make 7.
    EXPECT_EQ(second.Accepted(), 7);
    // With none listening, the call says where it could not go.
    RefusingLoopbackPort alsoAway;
    sdk::http::HttpWorker none(queue, {"127.0.0.1", alsoAway.Port()});
    sdk::http::Answer answer = none.SendNow({"GET", "/health"});
    EXPECT_EQ(answer.status, 0);
    EXPECT_NE(answer.transportError.find("cannot reach http://127.0.0.1:"), std::string::npos)
        << answer.transportError;
}

}  // namespace
}  // namespace tallyra::test
