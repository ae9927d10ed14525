// The service clients' HTTP calls over https: the server's certificate is verified, and a refusal says why.
#include <gtest/gtest.h>

#include "engine/MainThreadQueue.h"
#include "sdk/http/HttpWorker.h"
#include "support/HttpsServer.h"
#include "support/TestCertificate.h"

namespace tallyra::test {
namespace {

TEST(HttpWorker, HttpsCallsGoOnlyToAServerWhoseCertificateVerifies) {
    TestCertificate served;
    TestCertificate other("another server");
    TestCertificate elsewhere("elsewhere", "DNS:elsewhere.test");
    HttpsServer server(served);
    HttpsServer misnamed(elsewhere);
    struct Case {
        const char* what;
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
        sdk::http::HttpWorker worker(queue, {c.host, c.to.Port(), true, c.caFile});
        sdk::http::Answer answer = worker.SendNow({"GET", "/hello"});
        if (c.error.empty()) {
            EXPECT_EQ(answer.status, 200) << c.what << ": " << answer.transportError;
            EXPECT_EQ(answer.body, "hello") << c.what;
        } else {
            EXPECT_EQ(answer.status, 0) << c.what;
            EXPECT_NE(answer.transportError.find(c.error), std::string::npos)
                << c.what << ": " << answer.transportError;
        }
    }
}

TEST(HttpWorker, ServerAddressesAreReadFromHttpAndHttpsUrls) {
    struct Case {
        const char* url;
        bool valid;
        std::string host;
        int port;
        bool tls;
        std::string baseUrl;
    };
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

}  // namespace
}  // namespace tallyra::test
