/*
 * Reads MessagePack values from a byte sequence in order, checking type, size and range before
 * handing a value out. The typed readers take their bytes through Take, which checks the bounds
 * and moves position_, and through Big for multi-byte numbers. The Get overloads build on them for
 * values, arguments and properties. The first failure is stored in error_ and later reads then
 * fail as well, so a caller may chain reads and look at the error once. After a failure the
 * position is not wound back, so reading cannot be tried again as another type.
 */
#include "net/room/PackReader.h"

#include <bit>
#include <cmath>
#include <limits>

#include "net/room/Limits.h"
#include "net/room/Utf8.h"

namespace net::room {

// Returns false so that a reader can fail in one statement. The first reason stays, so a broader
// one added further up the call chain does not hide the cause. The reason must not be empty,
// because an empty error_ counts as no error here.
bool PackReader::Fail(std::string reason) {
    if (error_.empty()) {
        error_ = std::move(reason);
    }
    return false;
}

// On success `out` points into the message itself, without a copy, so it is good only as long as
// those bytes are. When too few bytes are left the position stays put, and truncated_ tells this
// failure apart from a wrong type or a broken limit.
bool PackReader::Take(std::size_t count, const std::uint8_t*& out) {
    if (!Ok()) {
        return false;
    }
    if (Remaining() < count) {
        truncated_ = true;
        return Fail("truncated message");
    }
    out = bytes_.data() + position_;
    position_ += count;
    return true;
}

// Puts the bytes together with the highest first, as MessagePack orders them: 0x01 0x02 gives 258.
// `bytes` may be at most 8, or the top ones would be shifted out.
bool PackReader::Big(int bytes, std::uint64_t& value) {
    const std::uint8_t* data;
    if (!Take(static_cast<std::size_t>(bytes), data)) {
        return false;
    }
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = (value << 8) | data[i];
    }
    return true;
}

bool PackReader::ArrayHeader(std::uint32_t& count) {
    const std::uint8_t* lead;
    if (!Take(1, lead)) {
        return false;
    }
    std::uint64_t n;
    // The short form keeps the count in the low four bits, so 0x93 opens an array of 3; 0xDC and
    // 0xDD are followed by a count of 2 or 4 bytes.
    if ((*lead & 0xF0) == 0x90) {
        n = *lead & 0x0F;
    } else if (*lead == 0xDC) {
        if (!Big(2, n))
            return false;
    } else if (*lead == 0xDD) {
        if (!Big(4, n))
            return false;
    } else {
        return Fail("expected an array");
    }
    // An element takes at least one byte, so a count above the bytes left cannot be true. Refusing
    // it here keeps a header of a few bytes from making a caller size a container for billions of
    // elements.
    if (n > Remaining()) {
        truncated_ = true;
        return Fail("array longer than its message");
    }
    count = static_cast<std::uint32_t>(n);
    return true;
}

// For arrays of a fixed shape: both fewer and more elements than `count` are an error, so no
// element is left over to be read as something else.
bool PackReader::Array(std::uint32_t count) {
    std::uint32_t actual;
    if (!ArrayHeader(actual)) {
        return false;
    }
    if (actual != count) {
        return Fail("array of " + std::to_string(actual) + " elements where " + std::to_string(count) +
                    " belong");
    }
    return true;
}

bool PackReader::MapHeader(std::uint32_t& count) {
    const std::uint8_t* lead;
    if (!Take(1, lead)) {
        return false;
    }
    std::uint64_t n;
    if ((*lead & 0xF0) == 0x80) {
        n = *lead & 0x0F;
    } else if (*lead == 0xDE) {
        if (!Big(2, n))
            return false;
    } else if (*lead == 0xDF) {
        if (!Big(4, n))
            return false;
    } else {
        return Fail("expected a map");
    }
    // A pair takes at least two bytes, one for the key and one for the value: 0x82 needs 4 more
    // bytes. As n is 64 bits wide, doubling a 32-bit count cannot overflow.
    if (n * 2 > Remaining()) {
        truncated_ = true;
        return Fail("map longer than its message");
    }
    count = static_cast<std::uint32_t>(n);
    return true;
}

// Only the two MessagePack bools pass; the integers 0 and 1 are refused.
bool PackReader::Bool(bool& value) {
    const std::uint8_t* lead;
    if (!Take(1, lead)) {
        return false;
    }
    if (*lead == 0xC2 || *lead == 0xC3) {
        value = *lead == 0xC3;
        return true;
    }
    return Fail("expected a bool");
}

// Accepts signed and unsigned forms of every width, whether or not a shorter one would do: 5 may
// come as 0x05 or as 0xCD 0x00 0x05. Bytes below 0x80 are their own value, and those from 0xE0 up
// are -32 to -1.
bool PackReader::Int(std::int64_t& value) {
    const std::uint8_t* lead;
    if (!Take(1, lead)) {
        return false;
    }
    std::uint64_t raw;
    std::uint8_t byte = *lead;
    if (byte < 0x80) {
        value = byte;
        return true;
    }
    if (byte >= 0xE0) {
        value = static_cast<std::int64_t>(byte) - 256;  // negative fixint
        return true;
    }
    switch (byte) {
        case 0xCC:
            if (!Big(1, raw))
                return false;
            value = static_cast<std::int64_t>(raw);
            return true;
        case 0xCD:
            if (!Big(2, raw))
                return false;
            value = static_cast<std::int64_t>(raw);
            return true;
        case 0xCE:
            if (!Big(4, raw))
                return false;
            value = static_cast<std::int64_t>(raw);
            return true;
        case 0xCF:
            if (!Big(8, raw))
                return false;
            // The upper half of the unsigned range has no int64 counterpart and would turn
            // negative in the cast.
            if (raw > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return Fail("integer out of range");
            }
            value = static_cast<std::int64_t>(raw);
            return true;
        case 0xD0:
            if (!Big(1, raw))
                return false;
            // Big fills raw without a sign, so the sign is restored here: 0xFB is 251, and 251 -
            // 256 is -5. The wider cases get the same from a cast to the signed type of their
            // width.
            value = static_cast<std::int64_t>(raw) - (raw >= 0x80 ? 256 : 0);
            return true;
        case 0xD1:
            if (!Big(2, raw))
                return false;
            value = static_cast<std::int16_t>(raw);
            return true;
        case 0xD2:
            if (!Big(4, raw))
                return false;
            value = static_cast<std::int32_t>(raw);
            return true;
        case 0xD3:
            if (!Big(8, raw))
                return false;
            value = static_cast<std::int64_t>(raw);
            return true;
        default:
            return Fail("expected an integer");
    }
}

// The range is checked on the value, not on the encoding, so a small number sent in 8 bytes still
// passes.
bool PackReader::Int32(std::int32_t& value) {
    std::int64_t wide;
    if (!Int(wide)) {
        return false;
    }
    if (wide < std::numeric_limits<std::int32_t>::min() || wide > std::numeric_limits<std::int32_t>::max()) {
        return Fail("integer outside 32 bits");
    }
    value = static_cast<std::int32_t>(wide);
    return true;
}

bool PackReader::Number(float& value) {
    if (!Ok()) {
        return false;
    }
    if (Remaining() == 0) {
        truncated_ = true;
        return Fail("truncated message");
    }
    // Only looked at, not taken, because Int reads its own lead byte; the float branch steps over
    // it itself.
    std::uint8_t lead = bytes_[position_];
    double number;
    if (lead == 0xCA || lead == 0xCB) {
        ++position_;
        std::uint64_t raw;
        if (lead == 0xCA) {
            if (!Big(4, raw))
                return false;
            number = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
        } else {
            if (!Big(8, raw))
                return false;
            number = std::bit_cast<double>(raw);
        }
    } else {
        std::int64_t whole;
        if (!Int(whole)) {
            return Fail("expected a number");
        }
        number = static_cast<double>(whole);
    }
    // Refuses NaN and infinity, and also finite doubles such as 1e300 that no float can hold,
    // before the cast that would be undefined for them.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        return Fail("number not finite");
    }
    value = static_cast<float>(number);
    return true;
}

bool PackReader::Text(std::string& text, std::size_t maxBytes, const char* what) {
    const std::uint8_t* lead;
    if (!Take(1, lead)) {
        return false;
    }
    std::uint64_t size;
    if ((*lead & 0xE0) == 0xA0) {
        size = *lead & 0x1F;
    } else if (*lead == 0xD9) {
        if (!Big(1, size))
            return false;
    } else if (*lead == 0xDA) {
        if (!Big(2, size))
            return false;
    } else if (*lead == 0xDB) {
        if (!Big(4, size))
            return false;
    } else {
        return Fail(std::string("expected a text for ") + what);
    }
    // Checked before the limit, so a text both cut off and too long is reported as truncated. It
    // also means that the Take below cannot fail, which is why its result is not looked at.
    if (size > Remaining()) {
        truncated_ = true;
        return Fail("truncated message");
    }
    // The limit counts bytes, not characters, and is checked before anything is copied into
    // `text`.
    if (size > maxBytes) {
        return Fail(std::string(what) + " above " + std::to_string(maxBytes) + " bytes");
    }
    const std::uint8_t* data;
    Take(static_cast<std::size_t>(size), data);
    std::string_view view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
    if (!IsValidUtf8(view)) {
        return Fail(std::string(what) + " is not UTF-8");
    }
    text.assign(view);
    return true;
}

bool PackReader::Nil() {
    const std::uint8_t* lead;
    if (!Take(1, lead)) {
        return false;
    }
    return *lead == 0xC0 ? true : Fail("expected nil");
}

// Takes nothing, so a caller can choose between Nil and another reader for an optional field. At
// the end of the message or after an error it answers false without setting an error.
bool PackReader::NextIsNil() const {
    return Ok() && Remaining() > 0 && bytes_[position_] == 0xC0;
}

// Looks at the lead byte to choose a reader, which then takes that byte itself. `value` is
// replaced only once the whole text, array or number has been read.
bool PackReader::Get(Value& value, std::size_t maxTextBytes) {
    if (!Ok()) {
        return false;
    }
    if (Remaining() == 0) {
        truncated_ = true;
        return Fail("truncated message");
    }
    std::uint8_t lead = bytes_[position_];
    if ((lead & 0xE0) == 0xA0 || (lead >= 0xD9 && lead <= 0xDB)) {
        std::string text;
        if (!Text(text, maxTextBytes, "a text value")) {
            return false;
        }
        value = std::move(text);
        return true;
    }
    if ((lead & 0xF0) == 0x90 || lead == 0xDC || lead == 0xDD) {
        std::uint32_t count;
        if (!ArrayHeader(count)) {
            return false;
        }
        // Has to come before the vector is made, which takes four bytes for each element
        // announced.
        if (count > kMaxArrayLength) {
            return Fail("integer array above " + std::to_string(kMaxArrayLength) + " elements");
        }
        std::vector<std::int32_t> numbers(count);
        for (auto& number : numbers) {
            if (!Int32(number)) {
                return Fail("an array holds something other than 32-bit integers");
            }
        }
        value = std::move(numbers);
        return true;
    }
    std::int32_t number;
    // The gaps in these ranges leave out floats, bools, nil and maps, which end in the failure
    // below.
    if (lead < 0x80 || lead >= 0xE0 || (lead >= 0xCC && lead <= 0xD3)) {
        if (!Int32(number)) {
            return false;
        }
        value = number;
        return true;
    }
    return Fail("a value that is neither a 32-bit integer, a text nor an integer array");
}

// A text may be as long as a whole frame, so here the message size is its real bound. After a
// failure `arguments` may be partly filled and must not be used.
bool PackReader::Get(Arguments& arguments) {
    std::uint32_t count;
    if (!ArrayHeader(count)) {
        return false;
    }
    if (count > kMaxArguments) {
        return Fail("more than " + std::to_string(kMaxArguments) + " arguments");
    }
    arguments.resize(count);
    for (auto& argument : arguments) {
        if (!Get(argument, kMaxFrameBytes)) {
            return false;
        }
    }
    return true;
}

// The text limit holds for each value by itself, not for the map as a whole. Keys must be texts.
bool PackReader::Get(Properties& properties) {
    std::uint32_t count;
    if (!MapHeader(count)) {
        return false;
    }
    if (count > kMaxProperties) {
        return Fail("more than " + std::to_string(kMaxProperties) + " properties");
    }
    properties.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string key;
        Value value;
        if (!Text(key, kMaxNameBytes, "a property name") || !Get(value, kMaxPropertyBytes)) {
            return false;
        }
        // A key that comes twice keeps its last value, so the map can end up with fewer entries
        // than `count`.
        properties.insert_or_assign(std::move(key), std::move(value));
    }
    return true;
}

// `what` names the items in the error texts, both for too many of them and for a bad one. After a
// failure `texts` already has its new size, with the unread places left as they were or empty.
bool PackReader::GetTexts(std::vector<std::string>& texts, std::size_t maxCount, std::size_t maxBytes,
                          const char* what) {
    std::uint32_t count;
    if (!ArrayHeader(count)) {
        return false;
    }
    if (count > maxCount) {
        return Fail(std::string("more than ") + std::to_string(maxCount) + " " + what);
    }
    texts.resize(count);
    for (auto& text : texts) {
        if (!Text(text, maxBytes, what)) {
            return false;
        }
    }
    return true;
}

}  // namespace net::room
