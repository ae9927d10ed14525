#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "net/room/Frame.h"
#include "net/room/Value.h"

namespace net::room {

// Writes MessagePack into a frame: room for the 4-byte length first, the payload after it. Integers take
// the shortest form, floats are written as float32.
class PackWriter {
public:
    PackWriter();

    void Array(std::uint32_t count);
    void Map(std::uint32_t count);
    void Nil();
    void Bool(bool value);
    void Int(std::int64_t value);
    void Float(float value);
    void String(std::string_view text);
    void Put(const Value& value);
    void Put(const Arguments& arguments);
    void Put(const Properties& properties);
    void Put(const std::vector<std::string>& texts);

    // The frame with its length filled in; the writer is empty afterwards.
    Frame Finish();
    std::span<const std::uint8_t> Payload() const;

private:
    void Byte(std::uint8_t byte) { bytes_.push_back(byte); }
    void Big(std::uint64_t value, int bytes);

    std::vector<std::uint8_t> bytes_;
};

}  // namespace net::room
