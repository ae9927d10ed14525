#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tallyra {

// One cell as the database stored it: nothing (NULL and any other storage class), a 32-bit integer, a real,
// a text or a byte string.
using QueryValue = std::variant<std::monostate, int32_t, double, std::string, std::vector<uint8_t>>;

// The usual text form of a cell: an integer as its decimal digits, nothing as the empty text.
std::string ToText(const QueryValue& value);

// A query's answer: column names in result order, and the rows in result order, each holding one cell per
// column. Cells are read by column name; a column the result lacks reads as nothing.
struct QueryResult {
    using Row = std::vector<QueryValue>;

    std::vector<std::string> columns;
    std::vector<Row> rows;

    QueryValue Cell(size_t row, std::string_view column) const;
    // The cell's text form (see ToText).
    std::string Text(size_t row, std::string_view column) const { return ToText(Cell(row, column)); }
};

}  // namespace tallyra
