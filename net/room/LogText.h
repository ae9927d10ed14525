#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net::room {

// How much of one outside text a log line keeps.
constexpr std::size_t kLogTextBytes = 200;

// A text from outside (a path, a name, a room name, a user agent) made fit for one log line: control
// characters, bytes that are not UTF-8, C1 controls and bidirectional format characters become \xNN (each
// byte), a backslash becomes \\, so no text can end a line, fake one or turn it around. Longer texts are cut
// on a character boundary to maxBytes and end in "...(N bytes)".
std::string ForLog(std::string_view text, std::size_t maxBytes = kLogTextBytes);

}  // namespace net::room
