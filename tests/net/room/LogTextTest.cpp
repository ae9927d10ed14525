/*
 * Checks that text from outside stays on one log line, with control bytes, invalid UTF-8 and
 * direction overrides written as escapes, and that cutting a text never splits a UTF-8 character.
 * One table drives ForLog; the last test calls Utf8Prefix directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/room/LogText.h"
#include "net/room/Utf8.h"

namespace net::room {
namespace {

struct LogCase {
    const char* what;
    // A std::string with a given length can hold the nul case, which a plain literal would end
    // early.
    std::string text;
    // Limits the text kept, not the result: ten bytes cut to 4 still get the size note after them.
    std::size_t maxBytes;
    std::string expected;
};

TEST(LogTextTest, OutsideTextCannotBreakOrFakeALogLine) {
    const std::vector<LogCase> cases = {
        {"plain text", "Room12", 200, "Room12"},
        {"new line", "a\nINFO fake line", 200, "a\\x0aINFO fake line"},
        {"carriage return and tab", "a\rb\tc", 200, "a\\x0db\\x09c"},
        {"nul", std::string("a\0b", 3), 200, "a\\x00b"},
        {"delete", "a\x7f", 200, "a\\x7f"},
        {"backslash is doubled, so an escape cannot be faked", "a\\x0a", 200, "a\\\\x0a"},
        {"invalid UTF-8 byte", "/\xff", 200, "/\\xff"},
        {"character cut short", "caf\xc3", 200, "caf\\xc3"},
        {"well-formed accents stay", "caf\xc3\xa9", 200, "caf\xc3\xa9"},
        {"C1 control", "a\xc2\x85", 200, "a\\xc2\\x85"},
        {"right-to-left override",
         "a\xe2\x80\xae"
         "b",
         200, "a\\xe2\\x80\\xaeb"},
        {"long text cut with its size", std::string(10, 'x'), 4, "xxxx...(10 bytes)"},
        {"cut never splits a character", "ab\xc3\xa9", 3, "ab...(4 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ForLog(c.text, c.maxBytes), c.expected);
    }
}

TEST(LogTextTest, PrefixesEndOnCharacterBoundaries) {
    const std::string text = "\xe2\x82\xac\xe2\x82\xac";  // two euro signs, three bytes each
    EXPECT_EQ(room::Utf8Prefix(text, 6), text);
    // Five bytes hold one whole character and two bytes of the next, so the cut falls back to
    // three.
    EXPECT_EQ(room::Utf8Prefix(text, 5), "\xe2\x82\xac");
    EXPECT_EQ(room::Utf8Prefix(text, 3), "\xe2\x82\xac");
    EXPECT_EQ(room::Utf8Prefix(text, 2), "");
    EXPECT_TRUE(room::IsValidUtf8(std::string(room::Utf8Prefix(text, 4))));
}

}  // namespace
}  // namespace net::room
