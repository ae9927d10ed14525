/*
 * Pins the exact text of a user record by comparing whole strings, for the JSON as well as the
 * date format, so a changed member order, space or escape fails here.
 */
#include <gtest/gtest.h>

#include "services/FirebaseDatabaseScript.h"
#include "services/UserObject.h"

namespace tallyra::test {
namespace {

TEST(UserObjectTest, TheRecordIsCompactJsonWithItsMembersInOrder) {
    UserObject user("ann@example.org", "Ann Lee", "Android", "02/03/2021");
    EXPECT_EQ(user.ToJson(),
              R"({"email":"ann@example.org","name":"Ann Lee","platform":"Android","dateTime":"02/03/2021"})");
}

TEST(UserObjectTest, MissingValuesAreEmptyStringsAndTextIsEscaped) {
    EXPECT_EQ(UserObject().ToJson(), R"({"email":"","name":"","platform":"","dateTime":""})");
    UserObject odd("", "Ann \"The Quiz\" Lee\\\n\x01", "Android", "");
    EXPECT_EQ(odd.ToJson(),
              R"({"email":"","name":"Ann \"The Quiz\" Lee\\\n\u0001","platform":"Android","dateTime":""})");
}

TEST(UserObjectTest, TheDateIsMonthDayYearZeroPadded) {
    struct Case {
        int year, month, day;
        const char* text;
    };
    for (const Case& c : {Case{2021, 2, 3, "02/03/2021"}, Case{2020, 12, 25, "12/25/2020"},
                          Case{2024, 1, 31, "01/31/2024"}, Case{999, 10, 9, "10/09/0999"}}) {
        std::tm date{};
        // std::tm counts years from 1900 and months from 0: 02/03/2021 goes in as 121 and 1, and
        // year 999 as -901, which must still print four digits.
        date.tm_year = c.year - 1900;
        date.tm_mon = c.month - 1;
        date.tm_mday = c.day;
        EXPECT_EQ(FirebaseDatabaseScript::DateText(date), c.text);
    }
}

}  // namespace
}  // namespace tallyra::test
