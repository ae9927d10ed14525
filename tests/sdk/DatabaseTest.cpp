/*
 * Tests the database client in two layers: the push key generator alone, driven with fixed
 * millisecond times, and the whole client against a real server process. The client gets its token
 * from a callback that asks the social client, so one and the same place refuses a record before
 * the login and takes it afterwards. Answers come back through the fixture's queue, so an
 * asynchronous call is followed by RunUntil before its result is read.
 */
#include <algorithm>
#include <set>

#include "sdk/SdkFixture.h"
#include "sdk/database/Database.h"
#include "sdk/social/Social.h"

namespace tallyra::test {
namespace {

using sdk::database::PushKeyGenerator;

TEST(PushKeyGeneratorTest, KeysAreTwentyCharactersOrderedByTimeAndUnique) {
    PushKeyGenerator one, two;
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i) {
        // i / 100 runs from 0 to 19, so the last keys are made at ...019 and the ...021 used below
        // is strictly later. The 100 keys of one millisecond share their time, so their order has
        // to come from the rest of the key.
        keys.push_back(one.NextAt(1'700'000'000'000 + i / 100));  // 100 keys each millisecond
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    for (const auto& key : keys) {
        ASSERT_EQ(key.size(), 20u);
        ASSERT_EQ(key.find_first_not_of(PushKeyGenerator::kAlphabet), std::string::npos);
    }
    // A later millisecond sorts after, whoever made it; the same millisecond on two clients differs.
    EXPECT_LT(keys.back(), two.NextAt(1'700'000'000'021));
    EXPECT_NE(one.NextAt(1'800'000'000'000), two.NextAt(1'800'000'000'000));
    // A clock that steps back does not break the order.
    std::string before = one.NextAt(1'900'000'000'000);
    // This time is 1000 ms earlier than the one just used by the same generator, yet the new key
    // must still sort after the earlier one.
    EXPECT_LT(before, one.NextAt(1'899'999'999'000));
    // Real time keys increase too.
    std::string a = one.Next();
    EXPECT_LT(a, one.Next());
}

class DatabaseTest : public SdkFixture {
protected:
    DatabaseTest() { log.SetEcho(false); }
};

TEST_F(DatabaseTest, AUserRecordIsSetUnderUsersAtAFreshPushKeyWithTheSocialToken) {
    sdk::social::Social social(queue, log, Endpoint(), device.Path());
    // Before a login CurrentAccessToken() gives null, which becomes an empty token here. The
    // lambda holds social by reference, so social is declared first and outlives the database.
    sdk::database::Database database(queue, log, Endpoint(), [&] {
        return social.CurrentAccessToken() ? social.CurrentAccessToken()->tokenString : std::string();
    });
    std::optional<sdk::database::DependencyStatus> status;
    database.CheckAndFixDependencies([&](auto s) { status = s; });
    ASSERT_TRUE(RunUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, sdk::database::DependencyStatus::Available);

    const std::string record =
        R"({"email":"ann@example.org","name":"Ann","platform":"Android","dateTime":"03/04/2026"})";
    auto users = database.RootReference().Child("users");
    EXPECT_EQ(users.Path(), "users");
    auto place = users.Push();
    EXPECT_EQ(place.Key().size(), 20u);
    EXPECT_EQ(place.Path(), "users/" + place.Key());

    // The outer optional says whether an answer has come, the inner one holds the error text if
    // there was one. An accepted write is thus a filled outer optional around an empty inner one.
    std::optional<std::optional<std::string>> refused;
    place.SetRawJsonValue(record, [&](const auto& error) { refused = error; });
    ASSERT_TRUE(RunUntil([&] { return refused.has_value(); }));
    EXPECT_TRUE(refused->has_value()) << "no record without a social login";

    bool done = false;
    // The login starts inside the account's callback, since it needs the account to exist. done is
    // set only by the second answer.
    social.CreateAccount("Ann", "ann@example.org", "password1", [&](const auto&) {
        social.LogInWithPassword("ann@example.org", "password1", {"public_profile", "email"},
                                 [&](const auto&) { done = true; });
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    std::optional<std::optional<std::string>> stored;
    place.SetRawJsonValue(record, [&](const auto& error) { stored = error; });
    ASSERT_TRUE(RunUntil([&] { return stored.has_value(); }));
    EXPECT_FALSE(stored->has_value()) << stored->value_or("");

    std::optional<std::string> back;
    users.GetRawJsonValue([&](const auto& json, const std::string&) { back = json.value_or("error"); });
    ASSERT_TRUE(RunUntil([&] { return back.has_value(); }));
    // The record is the only entry under users, and its text comes back unchanged, members in the
    // order they were sent.
    EXPECT_EQ(*back, "{\"" + place.Key() + "\":" + record + "}");
}

}  // namespace
}  // namespace tallyra::test
