/*
 * Makes outside text printable in two steps: ForLog first cuts it to the limit, then walks the
 * rest character by character, escaping what Hidden names and what does not decode.
 */
#include "net/room/LogText.h"

#include "net/room/Utf8.h"

namespace net::room {
namespace {

bool Hidden(char32_t code) {
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) ||
           (code >= 0x200E && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

// The loop variable is unsigned so that bytes from 0x80 up give indexes 0 to 15; the byte 0x1B
// becomes \x1b.
void AppendEscaped(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (unsigned char byte : bytes) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
}

}  // namespace

// The limit counts bytes before escaping, so the result can be longer than maxBytes: one escaped
// byte takes four characters.
std::string ForLog(std::string_view text, std::size_t maxBytes) {
    std::string_view kept = room::Utf8Prefix(text, maxBytes);
    std::string out;
    out.reserve(kept.size() + 16);
    std::size_t i = 0;
    while (i < kept.size()) {
        char32_t code = 0;
        std::size_t length = room::Utf8CharLength(kept, i, &code);
        if (length == 0) {
            // Only one byte is given up, so decoding can resume at the very next one.
            AppendEscaped(out, kept.substr(i, 1));
            ++i;
            continue;
        }
        if (Hidden(code)) {
            AppendEscaped(out, kept.substr(i, length));
        } else if (code == '\\') {
            out += "\\\\";
        } else {
            out.append(kept.substr(i, length));
        }
        i += length;
    }
    if (kept.size() < text.size()) {
        out += "...(" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

}  // namespace net::room
