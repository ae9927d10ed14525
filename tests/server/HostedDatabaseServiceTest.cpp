/*
 * Drives a JSON tree served over HTTP, checking who may write where and what a read gives back.
 * Every test gets a fixture, and so a server, of its own, signs its users up before logging them
 * in, and passes the login token with later requests. A read that finds nothing it may show
 * answers the text null, so the tests use that answer to prove refusals and removals alike.
 */
#include <gtest/gtest.h>

#include "server/Api.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

class HostedDatabaseServiceTest : public ::testing::Test {
protected:
    // Declared before api, which is built from it: members are constructed in the order of
    // declaration.
    ServerProcess server;
    Api api{server};
};

const std::string kRecord =
    R"({"email":"ann@example.org","name":"Ann","platform":"Android","dateTime":"01/02/2026"})";

TEST_F(HostedDatabaseServiceTest, AUserRecordSitsUnderUsersAtItsPushKeyForACallerWithASocialToken) {
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    EXPECT_EQ(api.Send("PUT", "/database/users/-NxAbCdEfGhIjKlMnOpQ", kRecord).status, 401);
    EXPECT_EQ(api.Send("PUT", "/database/users/-NxAbCdEfGhIjKlMnOpQ", kRecord, "forged").status, 401);
    // Neither write refused with 401 may have left anything behind.
    EXPECT_EQ(api.Get("/database/users", token).body, "null");

    ASSERT_EQ(api.Send("PUT", "/database/users/-NxAbCdEfGhIjKlMnOpQ", kRecord, token).status, 200);
    ASSERT_EQ(api.Send("PUT", "/database/users/-NxAbCdEfGhIjKlMnOpR", kRecord, token).status, 200);
    json users = json::parse(api.Get("/database/users", token).body);
    EXPECT_EQ(users.size(), 2u);
    EXPECT_EQ(users["-NxAbCdEfGhIjKlMnOpQ"], json::parse(kRecord));
    // A path may go on into the record, and the answer is JSON, so the string keeps its quotes.
    EXPECT_EQ(api.Get("/database/users/-NxAbCdEfGhIjKlMnOpQ/platform", token).body, "\"Android\"");
    // The raw value keeps its members in the order written.
    EXPECT_EQ(api.Get("/database/users/-NxAbCdEfGhIjKlMnOpQ", token).body.substr(0, 9), "{\"email\":");
}

TEST_F(HostedDatabaseServiceTest, UserRecordsAreReadAndChangedOnlyByTheirWriter) {
    api.SignUp("Ann", "ann@example.org");
    api.SignUp("Bob", "bob@example.org");
    std::string ann = api.LogIn("ann@example.org");
    std::string bob = api.LogIn("bob@example.org");
    ASSERT_EQ(api.Send("PUT", "/database/users/-NxAnn", kRecord, ann).status, 200);
    // Bob's reads get the same null as an absent record would, while his writes below get 403.
    EXPECT_EQ(api.Get("/database/users", bob).body, "null");
    EXPECT_EQ(api.Get("/database/users/-NxAnn", bob).body, "null");
    EXPECT_EQ(api.Send("PUT", "/database/users/-NxAnn", "{}", bob).status, 403);
    EXPECT_EQ(api.Send("PUT", "/database/users/-NxAnn/name", "\"Mallory\"", bob).status, 403);
    EXPECT_EQ(api.Send("PUT", "/database/users", "{}", ann).status, 403) << "no one replaces the whole list";
    // Ann's record must outlive all three refused writes, her own to the list included.
    EXPECT_EQ(json::parse(api.Get("/database/users/-NxAnn", ann).body), json::parse(kRecord));
}

TEST_F(HostedDatabaseServiceTest, ASetReplacesTheValueAtItsPathInsideTheTree) {
    api.SignUp("Ann", "ann@example.org");
    std::string token = api.LogIn("ann@example.org");
    ASSERT_EQ(api.Send("PUT", "/database/users/g1", R"({"a":{"b":1},"c":2})", token).status, 200);
    // Only the leaf changes: b goes from 1 to 5 while c, beside its parent, keeps 2.
    ASSERT_EQ(api.Send("PUT", "/database/users/g1/a/b", "5", token).status, 200);
    EXPECT_EQ(json::parse(api.Get("/database/users", token).body),
              json::parse(R"({"g1":{"a":{"b":5},"c":2}})"));
    ASSERT_EQ(api.Send("PUT", "/database/users/g1", "null", token).status, 200);
    EXPECT_EQ(api.Get("/database/users/g1", token).body, "null");
    EXPECT_EQ(api.Send("PUT", "/database/users/bad.key", "1", token).status, 400);
    EXPECT_EQ(api.Send("PUT", "/database/users/g2", "{not json", token).status, 400);
}

}  // namespace
}  // namespace tallyra::test
