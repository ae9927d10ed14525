#pragma once

#include <cstddef>
#include <string_view>

namespace net::room {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The byte length of the well-formed character that starts at `at` (its code point in *code), or 0 when
// the bytes there are not one.
std::size_t Utf8CharLength(std::string_view text, std::size_t at, char32_t* code = nullptr);

// The longest start of the text of at most maxBytes bytes that does not end inside a character.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

}  // namespace net::room
