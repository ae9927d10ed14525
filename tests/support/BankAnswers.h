#pragma once

#include <map>
#include <regex>
#include <string>

#include "quiz/QuestionBank.h"

namespace tallyra::test {

// The right answer of every question of a category, by question text, read from the bank itself: what a
// player who knows the answers would pick.
inline std::map<std::string, std::string> RightAnswers(std::string_view key) {
    static const std::regex kStatement(
        R"(^insert into quiz values\('\d+', '((?:[^']|'')*)','(?:[^']|'')*','(?:[^']|'')*','(?:[^']|'')*','((?:[^']|'')*)'\)$)");
    std::map<std::string, std::string> answers;
    for (std::string_view statement : QuestionBank::StatementsFor(key)) {
        std::smatch match;
        const std::string line(statement);
        if (std::regex_match(line, match, kStatement)) {
            auto unquote = [](std::string text) { return std::regex_replace(text, std::regex("''"), "'"); };
            answers[unquote(match[1].str())] = unquote(match[2].str());
        }
    }
    return answers;
}

}  // namespace tallyra::test
