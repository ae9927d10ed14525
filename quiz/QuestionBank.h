#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tallyra {

// One category of the bank: the exact key a category button stores, the set file it plays and the number of
// questions the set holds.
struct BankCategory {
    std::string_view key;
    std::string_view file;
    int questions;
};

// The question bank: one set of insert statements per category key, compiled into the program.
class QuestionBank {
public:
    // Every category key in the bank's order; "Velorian" and "QuickStart" share one set.
    static std::span<const BankCategory> Categories();

    // The statements of the set the key plays, in id order; empty for a key of no set. Keys are compared
    // exactly (case and every blank and comma count).
    static std::vector<std::string_view> StatementsFor(std::string_view key);

    // The set the key plays, named by its file ("velorian" for "QuickStart"); empty for a key of no set.
    static std::string_view SetFor(std::string_view key);

    // The file name a key's set is kept under: the key in lower case, each run of other characters one '-'.
    static std::string FileNameFor(std::string_view key);
};

}  // namespace tallyra
