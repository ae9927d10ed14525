#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::internal {

// An absolute address split into what a client needs. Only the forms the engine fetches or opens are
// understood: scheme://host[:port][/target] and file:///path; anything else is refused by ParseUrl.
struct Url {
    std::string scheme;  // lower case
    std::string host;    // empty for file addresses
    int port = 0;        // 0 when the address gives none
    std::string target;  // path and query, "/" at least; for file addresses the decoded path
};

std::optional<Url> ParseUrl(std::string_view text);

// The lower-case scheme before "://" or ":" (mailto), or empty when there is none.
std::string SchemeOf(std::string_view text);

// False for characters that never belong in an address we hand on: controls, spaces, DEL.
bool HasOnlyAddressCharacters(std::string_view text);

std::string PercentDecode(std::string_view text);

}  // namespace engine::internal
