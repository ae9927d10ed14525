#pragma once

#include <span>
#include <string_view>

namespace tallyra {

// One set file of the bank as the build embedded it: its file name without ".sql" and its statements in
// file order.
struct BankSetData {
    std::string_view file;
    std::span<const std::string_view> statements;
};

// Every embedded set, sorted by file name. Made by the build (cmake/EmbedBank.cmake).
std::span<const BankSetData> BankSets();

}  // namespace tallyra
