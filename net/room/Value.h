#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace net::room {

// The plain values a remote call or a room property carries: a 32-bit integer, a UTF-8 text, or an array of
// 32-bit integers. Nothing else crosses the wire.
using Value = std::variant<std::int32_t, std::string, std::vector<std::int32_t>>;
using Arguments = std::vector<Value>;
using Properties = std::map<std::string, Value, std::less<>>;

}  // namespace net::room
