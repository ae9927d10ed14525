// The HTTP service over TLS, against the real tallyra-server started with a throw-away certificate.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "support/ServerProcess.h"
#include "support/TestCertificate.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

std::unique_ptr<httplib::SSLClient> Trusting(const ServerProcess& server, const TestCertificate& trusted) {
    auto client = std::make_unique<httplib::SSLClient>(server.Host(), server.HttpPort());
    client->set_ca_cert_path(trusted.Certificate().c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(std::chrono::seconds(30));
    return client;
}

TEST(HttpsTest, APlayerSignsUpAndLogsInOverTls) {
    TestCertificate certificate;
    ServerProcess server(certificate.ServerArgs());
    auto client = Trusting(server, certificate);
    json account = {{"name", "Ann"}, {"email", "ann@example.org"}, {"password", "password1"}};
    auto created = client->Post("/social/accounts", account.dump(), "application/json");
    ASSERT_TRUE(created) << httplib::to_string(created.error());
    EXPECT_EQ(created->status, 201) << created->body;
    json login = {
        {"email", "ann@example.org"}, {"password", "password1"}, {"permissions", {"public_profile"}}};
    auto answer = client->Post("/social/login", login.dump(), "application/json");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_FALSE(json::parse(answer->body).value("access_token", "").empty());
}

TEST(HttpsTest, AClientThatTrustsAnotherCertificateIsRefusedAndSendsNothing) {
    TestCertificate certificate;
    TestCertificate stranger;
    ServerProcess server(certificate.ServerArgs());
    auto client = Trusting(server, stranger);
    json account = {{"name", "Bo"}, {"email", "bo@example.org"}, {"password", "password1"}};
    auto answer = client->Post("/social/accounts", account.dump(), "application/json");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), httplib::Error::SSLServerVerification);
    // The account was never made: the right client signs up with the same e-mail.
    auto right = Trusting(server, certificate)->Post("/social/accounts", account.dump(), "application/json");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 201);
}

}  // namespace
}  // namespace tallyra::test
