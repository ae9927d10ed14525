/*
 * Finds cells by column name and turns them into text through a visitor with one overload for each
 * type a cell can hold.
 */
#include "quiz/QueryResult.h"

#include <sstream>

namespace tallyra {

std::string ToText(const QueryValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            // A stream's default precision is six significant digits: 0.1234567 becomes "0.123457"
            // and 2.0 becomes "2".
            std::ostringstream out;
            out << v;
            return out.str();
        }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const std::vector<uint8_t>& v) const { return {v.begin(), v.end()}; }
    };
    return std::visit(Visitor{}, value);
}

QueryValue QueryResult::Cell(size_t row, std::string_view column) const {
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c] == column) {
            // A row past the end throws from at(), but only once the column is found; a row
            // shorter than the column list reads as nothing.
            return c < rows.at(row).size() ? rows[row][c] : QueryValue{};
        }
    }
    return {};
}

}  // namespace tallyra
