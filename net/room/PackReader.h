#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "net/room/Value.h"

namespace net::room {

// Reads the MessagePack subset the room protocol uses, strictly and without trusting any count: an array
// or map header may not announce more elements than bytes remain, so a few bytes can never make the
// reader reserve much. Any mismatch fails the read and every read after it; Error() says what went wrong
// first. Values are checked as well: texts must be UTF-8, integers must fit, arrays and texts are bounded.
class PackReader {
public:
    explicit PackReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ArrayHeader(std::uint32_t& count);
    // An array header with exactly this many elements.
    bool Array(std::uint32_t count);
    bool MapHeader(std::uint32_t& count);
    bool Bool(bool& value);
    bool Int(std::int64_t& value);
    bool Int32(std::int32_t& value);
    // A float, or an integer read as a number.
    bool Number(float& value);
    // A UTF-8 text of at most maxBytes.
    bool Text(std::string& text, std::size_t maxBytes, const char* what);
    bool Nil();
    bool NextIsNil() const;

    bool Get(Value& value, std::size_t maxTextBytes);
    bool Get(Arguments& arguments);
    bool Get(Properties& properties);
    bool GetTexts(std::vector<std::string>& texts, std::size_t maxCount, std::size_t maxBytes,
                  const char* what);

    bool Ok() const { return error_.empty(); }
    // The bytes ended inside a value, or a header announced more than there was.
    bool Truncated() const { return truncated_; }
    bool AtEnd() const { return position_ == bytes_.size(); }
    const std::string& Error() const { return error_; }
    bool Fail(std::string reason);

private:
    bool Take(std::size_t count, const std::uint8_t*& out);
    bool Big(int bytes, std::uint64_t& value);
    std::size_t Remaining() const { return bytes_.size() - position_; }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::string error_;
    bool truncated_ = false;
};

}  // namespace net::room
