/*
 * Turns a request body into a checked JSON object and reads bounded, typed fields out of it.
 * Object tests the size, then the nesting depth, then the syntax, then that the root is an object;
 * the field readers work on that object. They treat a null field like an absent one, and the
 * optional readers use their fallback only in that case: a value of the wrong type is still
 * refused.
 */
#include "server/RequestBody.h"

#include "net/room/Utf8.h"
#include "server/HttpError.h"

namespace server {

using nlohmann::json;

json RequestBody::Object(const HttpRequest& request, std::size_t maxBytes) {
    if (request.body.size() > maxBytes) {
        throw HttpError(413, "BodyTooLarge",
                        "request body of " + std::to_string(request.body.size()) +
                            " bytes is over the limit of " + std::to_string(maxBytes));
    }
    auto parsed = ParseValue(request.body);
    if (!parsed) {
        throw HttpError(400, "InvalidJson", "request body is not valid JSON");
    }
    json body = std::move(*parsed);
    if (!body.is_object()) {
        throw HttpError(400, "InvalidJson", "request body must be a JSON object");
    }
    return body;
}

// The depth scan goes first, so text nested too deep never builds a value. The `false` turns parse
// exceptions off: bad JSON comes back as a discarded value.
std::optional<json> RequestBody::ParseValue(const std::string& text) {
    if (!DepthWithinLimit(text)) {
        return std::nullopt;
    }
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

std::optional<nlohmann::ordered_json> RequestBody::ParseOrderedValue(const std::string& text) {
    if (!DepthWithinLimit(text)) {
        return std::nullopt;
    }
    auto value = nlohmann::ordered_json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return value;
}

// One pass that counts brackets outside strings: 32 nested "[" pass and the 33rd stops it.
// Brackets are not matched in kind or number, so true does not mean valid JSON; the parser decides
// that.
bool RequestBody::DepthWithinLimit(const std::string& text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and brackets after it
            // stay uncounted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                return false;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

// The unsigned char matters: in a signed one, UTF-8 bytes from 0x80 up would be negative and count
// as below 0x20. Those bytes pass here, C1 controls written in UTF-8 included.
bool RequestBody::Printable(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

// Compares decoded characters, not bytes: 0xad is refused as a character, yet it is also the
// second byte of the letter U+00ED (c3 ad).
bool RequestBody::TypedNameAllowed(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = 0;
        std::size_t length = net::room::Utf8CharLength(text, at, &c);
        // Text that cannot be decoded is refused; going on with a length of 0 would loop forever.
        if (length == 0) {
            return false;
        }
        at += length;
        const bool refused = c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || c == 0x61c || c == 0x180e ||
                             (c >= 0x200b && c <= 0x200f) || (c >= 0x2028 && c <= 0x202e) ||
                             (c >= 0x2060 && c <= 0x206f) || c == 0xfeff || (c >= 0xfff9 && c <= 0xfffb) ||
                             c == 0xe0001 || (c >= 0xe0020 && c <= 0xe007f);
        if (refused) {
            return false;
        }
    }
    return true;
}

// String goes first, so a missing, empty or too long name gets its own message. maxBytes counts
// UTF-8 bytes, not characters.
std::string RequestBody::TypedName(const json& object, const char* field, std::size_t maxBytes) {
    std::string text = String(object, field, maxBytes);
    if (!TypedNameAllowed(text)) {
        throw HttpError::BadField(field,
                                  "must not hold control, bidirectional or invisible format characters");
    }
    return text;
}

std::string RequestBody::String(const json& object, const char* field, std::size_t maxBytes) {
    auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        throw HttpError::BadField(field, "is missing");
    }
    if (!found->is_string()) {
        throw HttpError::BadField(field, "must be a string");
    }
    const auto& text = found->get_ref<const std::string&>();
    if (text.empty()) {
        throw HttpError::BadField(field, "must not be empty");
    }
    if (text.size() > maxBytes) {
        throw HttpError::BadField(field, "must be at most " + std::to_string(maxBytes) + " bytes");
    }
    if (!Printable(text)) {
        throw HttpError::BadField(field, "must not hold control characters");
    }
    return text;
}

std::string RequestBody::OptionalString(const json& object, const char* field, std::size_t maxBytes,
                                        const std::string& fallback) {
    auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        return fallback;
    }
    // An explicit "" is returned as it is: it neither becomes the fallback nor meets String's
    // refusal of empty text.
    if (found->is_string() && found->get_ref<const std::string&>().empty()) {
        return std::string();
    }
    return String(object, field, maxBytes);
}

// Sets no lower length, so a caller that needs a minimum must test it. The messages do not quote
// the value.
std::string RequestBody::Secret(const json& object, const char* field, std::size_t maxBytes) {
    auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        throw HttpError::BadField(field, "is missing");
    }
    if (!found->is_string()) {
        throw HttpError::BadField(field, "must be a string");
    }
    const auto& text = found->get_ref<const std::string&>();
    if (text.size() > maxBytes) {
        throw HttpError::BadField(field, "must be at most " + std::to_string(maxBytes) + " bytes");
    }
    return text;
}

// The parser stores whole numbers of 0 or more as unsigned and negative ones as signed.
// is_number_integer is true for both, so the unsigned test must come first: 9223372036854775808
// read as int64 would turn negative. 5.0 and 1e3 are floats to the parser and are refused.
std::int64_t RequestBody::Integer(const json& object, const char* field, std::int64_t min, std::int64_t max) {
    auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        throw HttpError::BadField(field, "is missing");
    }
    const std::string range = "must be between " + std::to_string(min) + " and " + std::to_string(max);
    if (found->is_number_unsigned()) {
        auto value = found->get<std::uint64_t>();
        // Compared as unsigned, so max must be 0 or more. A min of 0 or less needs no test,
        // because the value cannot be under it.
        if (value > static_cast<std::uint64_t>(max) || (min > 0 && value < static_cast<std::uint64_t>(min))) {
            throw HttpError::BadField(field, range);
        }
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer()) {
        auto value = found->get<std::int64_t>();
        if (value < min || value > max) {
            throw HttpError::BadField(field, range);
        }
        return value;
    }
    if (found->is_number_float()) {
        throw HttpError::BadField(field, "must be a whole number " + range.substr(5));
    }
    throw HttpError::BadField(field, "must be a number");
}

// The fallback is not checked against [min, max], so it may lie outside the range.
std::int64_t RequestBody::OptionalInteger(const json& object, const char* field, std::int64_t min,
                                          std::int64_t max, std::int64_t fallback) {
    auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        return fallback;
    }
    return Integer(object, field, min, max);
}

// Nothing is converted: 0, 1 and "true" are refused.
bool RequestBody::OptionalBool(const json& object, const char* field, bool fallback) {
    auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        return fallback;
    }
    if (!found->is_boolean()) {
        throw HttpError::BadField(field, "must be true or false");
    }
    return found->get<bool>();
}

// The result refers into `object`, which must outlive it and stay unchanged while it is used. The
// items themselves are not checked.
const json& RequestBody::Array(const json& object, const char* field, std::size_t maxItems) {
    auto found = object.find(field);
    if (found == object.end() || found->is_null()) {
        throw HttpError::BadField(field, "is missing");
    }
    if (!found->is_array()) {
        throw HttpError::BadField(field, "must be an array");
    }
    if (found->size() > maxItems) {
        throw HttpError::BadField(field, "must hold at most " + std::to_string(maxItems) + " items");
    }
    return *found;
}

}  // namespace server
