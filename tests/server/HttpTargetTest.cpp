/*
 * Checks the parser of request targets against a table: each target is either split into a decoded
 * path and an ordered list of parameters, or refused with a reason.
 */
#include <gtest/gtest.h>

#include "server/HttpTarget.h"

namespace server {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// For refused targets path and params are left empty and are not compared.
struct TargetCase {
    const char* target;
    bool accepted;
    std::string path;
    Params params;
};

TEST(HttpTargetTest, TargetsAreDecodedOrRefused) {
    // A plus is a space in the query but stays a plus in the path, so x=a+b%2Bc gives "a b+c".
    // Empty pairs are skipped, a fragment is dropped, and an absolute URL loses its scheme and
    // host, with "/" standing in for an absent path.
    const std::vector<TargetCase> cases = {
        {"/health", true, "/health", {}},
        {"/a%20b+c", true, "/a b+c", {}},
        {"/q?x=a+b%2Bc&y=&z", true, "/q", {{"x", "a b+c"}, {"y", ""}, {"z", ""}}},
        {"/q?&&x=1", true, "/q", {{"x", "1"}}},
        {"/page#part", true, "/page", {}},
        {"http://127.0.0.1:8750/health?x=1", true, "/health", {{"x", "1"}}},
        {"https://example.org", true, "/", {}},
        {"http://example.org?x=1", true, "/", {{"x", "1"}}},
        {"/caf%C3%A9", true, "/caf\xc3\xa9", {}},
        {"*", false, "", {}},
        {"example.org:443", false, "", {}},
        {"/%", false, "", {}},
        {"/%4", false, "", {}},
        {"/%zz", false, "", {}},
        {"/%00", false, "", {}},
        {"/%C3", false, "", {}},
        {"/%ED%A0%80", false, "", {}},  // a surrogate
        {"/q?x=%FF", false, "", {}},
        {"/q?%00=1", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::string why;
        auto parsed = HttpTarget::Parse(c.target, &why);
        ASSERT_EQ(parsed.has_value(), c.accepted) << why;
        if (parsed) {
            EXPECT_EQ(parsed->path, c.path);
            EXPECT_EQ(parsed->params, c.params);
        } else {
            // A refusal must always fill in the reason.
            EXPECT_FALSE(why.empty());
        }
    }
}

}  // namespace
}  // namespace server
