/*
 * Decodes UTF-8 one character at a time. IsValidUtf8 walks a text by the lengths Utf8CharLength
 * returns, and its 0 ends the walk as invalid. Utf8Prefix looks at continuation bits alone and
 * doesn't check validity.
 */
#include "net/room/Utf8.h"

#include <cstdint>

namespace net::room {

std::size_t Utf8CharLength(std::string_view text, std::size_t at, char32_t* code) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    if (at >= size) {
        return 0;
    }
    unsigned char lead = bytes[at];
    if (lead < 0x80) {
        if (code) {
            *code = lead;
        }
        return 1;
    }
    std::size_t extra;
    std::uint32_t min;
    std::uint32_t value;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, min = 0x80, value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, min = 0x800, value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, min = 0x10000, value = lead & 0x07;
    } else {
        return 0;
    }
    // Compared by subtraction, so `at + extra` can't overflow; a character cut short by the end of
    // the text gives 0.
    if (size - at <= extra) {
        return 0;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
        unsigned char next = bytes[at + k];
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // `min` refuses overlong forms: C0 80 decodes to 0, below 0x80.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    if (code) {
        *code = value;
    }
    return extra + 1;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t length = Utf8CharLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // The early return above leaves maxBytes below the size, so text[end] is in range.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character the cut falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace net::room
