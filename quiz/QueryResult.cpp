#include "quiz/QueryResult.h"

#include <sstream>

namespace tallyra {

std::string ToText(const QueryValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(int32_t v) const { return std::to_string(v); }
        std::string operator()(double v) const {
            std::ostringstream out;
            out << v;
            return out.str();
        }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const std::vector<uint8_t>& v) const { return {v.begin(), v.end()}; }
    };
    return std::visit(Visitor{}, value);
}

QueryValue QueryResult::Cell(const Row& row, std::string_view column) {
    auto found = row.find(column);
    return found == row.end() ? QueryValue{} : found->second;
}

}  // namespace tallyra
