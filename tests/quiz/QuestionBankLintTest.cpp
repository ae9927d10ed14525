// Checks every set file of the bank: its count, the exact statement form, ids, plain ASCII, four distinct
// options and the length limits. A set whose file is not written yet is reported as skipped, by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "quiz/QuestionBank.h"

namespace tallyra {

// GoogleTest finds this overload by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stay out here. A failing set is then shown by its quoted key.
void PrintTo(const BankCategory& category, std::ostream* out) {
    *out << '"' << category.key << '"';
}

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxQuestionLength = 150;
constexpr size_t kMaxOptionLength = 45;

std::string Unquote(const std::string& value) {
    // A quote inside an SQL literal is written twice, so It''s becomes It's and the length limits
    // count the stored text.
    return std::regex_replace(value, std::regex("''"), "'");
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, which a plain char can
        // hold; the cast rules them out.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

class BankLint : public ::testing::TestWithParam<BankCategory> {};

TEST_P(BankLint, SetFileFollowsTheBankRules) {
    const BankCategory& category = GetParam();
    const fs::path path =
        fs::path(TALLYRA_SOURCE_DIR) / "data" / "questions" / (std::string(category.file) + ".sql");
    if (!fs::exists(path)) {
        GTEST_SKIP() << "set not written yet: \"" << category.key << "\" (" << path.filename().string()
                     << ")";
    }
    // "QuickStart" plays the "Velorian" file, whose heading names "Velorian".
    const std::string heading = category.key == "QuickStart" ? "Velorian" : std::string(category.key);
    EXPECT_EQ(QuestionBank::FileNameFor(heading), category.file);

    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string text = content.str();
    for (size_t i = 0; i < text.size(); ++i) {
        // Once this has passed, one byte is one character, so size() below measures characters.
        // The assertion ends the test at the first bad byte instead of reporting each one.
        ASSERT_LT(static_cast<unsigned char>(text[i]), 128u) << "non-ASCII byte at offset " << i;
    }

    std::istringstream lines(text);
    std::string first;
    std::getline(lines, first);
    EXPECT_EQ(first, "-- category: " + heading);

    // Group 1 is the id, group 2 the question and groups 3 to 6 the options. Inside a literal a
    // quote is accepted only doubled, so It's with a single quote does not match, nor does a space
    // after a later comma than the first.
    static const std::regex kStatement(
        R"(^insert into quiz values\('(\d+)', '((?:[^']|'')*)','((?:[^']|'')*)','((?:[^']|'')*)','((?:[^']|'')*)','((?:[^']|'')*)'\)$)");
    std::set<std::string> questions;
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        std::smatch match;
        if (!std::regex_match(line, match, kStatement)) {
            ADD_FAILURE() << "statement " << count << " is not in the bank's form: " << line;
            // A malformed statement still uses up its number: if statement 3 is bad, the next one
            // must have id 4, so one mistake does not make the later ids fail.
            ++count;
            continue;
        }
        // Ids run from 0 without gaps and are compared as text, so 07 in place of 7 fails too.
        EXPECT_EQ(match[1].str(), std::to_string(count)) << line;
        const std::string question = Unquote(match[2].str());
        EXPECT_FALSE(question.empty()) << line;
        EXPECT_LE(question.size(), kMaxQuestionLength) << line;
        // Lowercasing first makes two questions that differ only in case count as a repeat.
        EXPECT_TRUE(questions.insert(Lower(question)).second) << "repeated question: " << line;
        std::set<std::string> options;
        for (int o = 3; o <= 6; ++o) {
            const std::string option = Unquote(match[o].str());
            EXPECT_FALSE(option.empty()) << line;
            EXPECT_LE(option.size(), kMaxOptionLength) << "option \"" << option << "\" of: " << line;
            options.insert(option);
        }
        // Equal options collapse in the set: A, A, B, C leaves three. Unlike the questions, they
        // are compared with their case.
        EXPECT_EQ(options.size(), 4u) << "options not distinct: " << line;
        ++count;
    }
    EXPECT_EQ(count, category.questions) << "statements in " << path.filename().string();
    EXPECT_EQ(QuestionBank::StatementsFor(category.key).size(), static_cast<size_t>(count))
        << "the embedded set differs from the file; rebuild";
}

INSTANTIATE_TEST_SUITE_P(
    Bank, BankLint, ::testing::ValuesIn(QuestionBank::Categories().begin(), QuestionBank::Categories().end()),
    [](const auto& info) {
        // GoogleTest needs unique names without dashes here. The name comes from the key, because
        // QuickStart and Velorian share one file and would otherwise get the same name.
        return std::regex_replace(QuestionBank::FileNameFor(info.param.key), std::regex("-"), "_");
    });

TEST(QuestionBank, KeysAreMatchedExactly) {
    EXPECT_TRUE(QuestionBank::StatementsFor("").empty());
    EXPECT_TRUE(QuestionBank::StatementsFor("velorian").empty());
    EXPECT_TRUE(QuestionBank::StatementsFor("Crust, Mantle and Core").empty());
    EXPECT_EQ(QuestionBank::StatementsFor("QuickStart"), QuestionBank::StatementsFor("Velorian"));
}

TEST(QuestionBank, FileNamesFoldEachRunOfOtherCharactersIntoOneDash) {
    EXPECT_EQ(QuestionBank::FileNameFor("Crust,Mantle and Core"), "crust-mantle-and-core");
    EXPECT_EQ(QuestionBank::FileNameFor("Mass Movements, Dams and Geological Characteristics"),
              "mass-movements-dams-and-geological-characteristics");
    EXPECT_EQ(QuestionBank::FileNameFor("WorldWar1"), "worldwar1");
}

TEST(QuestionBank, TheTableHoldsFortyNineKeysOverFortyEightSets) {
    std::set<std::string_view> keys, files;
    int statements = 0;
    for (const auto& category : QuestionBank::Categories()) {
        keys.insert(category.key);
        // The insertion succeeds only when a file is first seen, so the set that two keys share
        // adds its questions once.
        if (files.insert(category.file).second) {
            statements += category.questions;
        }
    }
    EXPECT_EQ(keys.size(), 49u);
    EXPECT_EQ(files.size(), 48u);
    EXPECT_EQ(statements, 2095);
}

}  // namespace
}  // namespace tallyra
