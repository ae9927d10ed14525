#pragma once

#include <string>

namespace tallyra {

// One question of a quiz as the local player met it: what was asked, the right answer, and what the player
// chose. The quiz keeps them in the order asked; the results screen's review and the question reports read
// them.
struct AskedQuestion {
    int position = 0;    // its place in the quiz's order, from 0
    std::string setKey;  // the set that holds the row, named by its file (QuestionBank::SetFor)
    std::string rowId;   // the row's Index_Number within that set
    std::string question;
    std::string rightAnswer;
    bool answered = false;  // false: the countdown ran out first
    std::string chosen;     // the option the player pressed, when answered
    bool right = false;

    friend bool operator==(const AskedQuestion&, const AskedQuestion&) = default;
};

}  // namespace tallyra
