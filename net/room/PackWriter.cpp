/*
 * Builds a MessagePack payload in one growing byte vector whose first bytes are held back for the
 * frame length. Values are appended as a tag byte, where the form has one, followed by their
 * bytes, the most significant first. Array and Map write just a header, so the caller must follow
 * with as many elements, or key and value pairs, as it announced. Finish fills in the length,
 * hands the bytes over and leaves the writer ready for the next frame.
 */
#include "net/room/PackWriter.h"

#include <bit>
#include <cstring>

#include "net/room/Limits.h"

namespace net::room {

PackWriter::PackWriter() {
    // The header space comes first so that Finish can write the length in place without shifting
    // the payload.
    bytes_.assign(kFrameHeaderBytes, 0);
}

// Writes the low bytes of value: 0x1234 with bytes 2 gives 0x12, then 0x34. Higher bits are cut
// off, which is what lets Int pass negative numbers in two's complement.
void PackWriter::Big(std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        Byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A count of 15 fits the tag itself (0x9F); 16 becomes DC 00 10.
void PackWriter::Array(std::uint32_t count) {
    if (count < 16) {
        Byte(static_cast<std::uint8_t>(0x90 | count));
    } else if (count <= 0xFFFF) {
        Byte(0xDC), Big(count, 2);
    } else {
        Byte(0xDD), Big(count, 4);
    }
}

// The count is of pairs, not of keys plus values.
void PackWriter::Map(std::uint32_t count) {
    if (count < 16) {
        Byte(static_cast<std::uint8_t>(0x80 | count));
    } else if (count <= 0xFFFF) {
        Byte(0xDE), Big(count, 2);
    } else {
        Byte(0xDF), Big(count, 4);
    }
}

void PackWriter::Nil() {
    Byte(0xC0);
}

void PackWriter::Bool(bool value) {
    Byte(value ? 0xC3 : 0xC2);
}

// Non-negative numbers take the unsigned forms, so 200 is CC C8 and needs no 16-bit form.
void PackWriter::Int(std::int64_t value) {
    if (value >= 0) {
        auto u = static_cast<std::uint64_t>(value);
        if (u < 128) {
            Byte(static_cast<std::uint8_t>(u));
        } else if (u <= 0xFF) {
            Byte(0xCC), Big(u, 1);
        } else if (u <= 0xFFFF) {
            Byte(0xCD), Big(u, 2);
        } else if (u <= 0xFFFFFFFF) {
            Byte(0xCE), Big(u, 4);
        } else {
            Byte(0xCF), Big(u, 8);
        }
    } else if (value >= -32) {
        // The low byte of -32 to -1 is 0xE0 to 0xFF, which is already the one-byte negative form.
        // -33 needs D0 DF.
        Byte(static_cast<std::uint8_t>(value));
    } else if (value >= INT8_MIN) {
        Byte(0xD0), Big(static_cast<std::uint64_t>(value), 1);
    } else if (value >= INT16_MIN) {
        Byte(0xD1), Big(static_cast<std::uint64_t>(value), 2);
    } else if (value >= INT32_MIN) {
        Byte(0xD2), Big(static_cast<std::uint64_t>(value), 4);
    } else {
        Byte(0xD3), Big(static_cast<std::uint64_t>(value), 8);
    }
}

void PackWriter::Float(float value) {
    Byte(0xCA);
    Big(std::bit_cast<std::uint32_t>(value), 4);
}

void PackWriter::String(std::string_view text) {
    // The size counts bytes, not characters.
    auto size = static_cast<std::uint32_t>(text.size());
    if (size < 32) {
        Byte(static_cast<std::uint8_t>(0xA0 | size));
    } else if (size <= 0xFF) {
        Byte(0xD9), Big(size, 1);
    } else if (size <= 0xFFFF) {
        Byte(0xDA), Big(size, 2);
    } else {
        Byte(0xDB), Big(size, 4);
    }
    bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void PackWriter::Put(const Value& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        Int(*number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        String(*text);
    } else {
        const auto& numbers = std::get<std::vector<std::int32_t>>(value);
        Array(static_cast<std::uint32_t>(numbers.size()));
        for (std::int32_t number : numbers) {
            Int(number);
        }
    }
}

void PackWriter::Put(const Arguments& arguments) {
    Array(static_cast<std::uint32_t>(arguments.size()));
    for (const auto& argument : arguments) {
        Put(argument);
    }
}

void PackWriter::Put(const Properties& properties) {
    Map(static_cast<std::uint32_t>(properties.size()));
    for (const auto& [key, value] : properties) {
        String(key);
        Put(value);
    }
}

void PackWriter::Put(const std::vector<std::string>& texts) {
    Array(static_cast<std::uint32_t>(texts.size()));
    for (const auto& text : texts) {
        String(text);
    }
}

Frame PackWriter::Finish() {
    // The length leaves out the header itself: a payload of 300 bytes gives 00 00 01 2C.
    auto length = static_cast<std::uint32_t>(bytes_.size() - kFrameHeaderBytes);
    bytes_[0] = static_cast<std::uint8_t>(length >> 24);
    bytes_[1] = static_cast<std::uint8_t>(length >> 16);
    bytes_[2] = static_cast<std::uint8_t>(length >> 8);
    bytes_[3] = static_cast<std::uint8_t>(length);
    auto frame = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes_));
    // A moved-from vector has unspecified contents, so the header space is set up anew for the
    // next frame.
    bytes_.assign(kFrameHeaderBytes, 0);
    return frame;
}

// The view points into the writer's own buffer; further writes or Finish can invalidate it.
std::span<const std::uint8_t> PackWriter::Payload() const {
    return std::span<const std::uint8_t>(bytes_).subspan(kFrameHeaderBytes);
}

}  // namespace net::room
