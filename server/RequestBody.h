#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/HttpRequest.h"

namespace server {

// Reading the JSON body of a request with its limits. Every failure throws HttpError with status 400
// (413 for a body over the limit) and names the field, so a client learns exactly what was wrong.
class RequestBody {
public:
    static constexpr std::size_t kMaxJsonBytes = 64 * 1024;
    static constexpr int kMaxDepth = 32;

    // The body as a JSON object.
    static nlohmann::json Object(const HttpRequest& request, std::size_t maxBytes = kMaxJsonBytes);

    // A string of 1 to maxBytes bytes without control characters.
    static std::string String(const nlohmann::json& object, const char* field, std::size_t maxBytes);
    // The same, but an absent field (or null) gives the fallback.
    static std::string OptionalString(const nlohmann::json& object, const char* field, std::size_t maxBytes,
                                      const std::string& fallback);
    // Any text of at most maxBytes bytes, empty and control characters allowed (passwords).
    static std::string Secret(const nlohmann::json& object, const char* field, std::size_t maxBytes);
    // A whole number in [min, max].
    static std::int64_t Integer(const nlohmann::json& object, const char* field, std::int64_t min,
                                std::int64_t max);
    static std::int64_t OptionalInteger(const nlohmann::json& object, const char* field, std::int64_t min,
                                        std::int64_t max, std::int64_t fallback);
    static bool OptionalBool(const nlohmann::json& object, const char* field, bool fallback);
    // An array (possibly empty) of at most maxItems items.
    static const nlohmann::json& Array(const nlohmann::json& object, const char* field, std::size_t maxItems);

    // Parses JSON text of any kind; nothing when it is not JSON or nests deeper than kMaxDepth (deep
    // nesting would cost the server stack when the value is written back).
    static std::optional<nlohmann::json> ParseValue(const std::string& text);
    // The same, keeping the members of objects in the order written.
    static std::optional<nlohmann::ordered_json> ParseOrderedValue(const std::string& text);
    static bool DepthWithinLimit(const std::string& text);

    // A name that people type and others read (an account's name): a String that also holds none of the
    // characters that hide text or change its order or look (see TypedNameAllowed).
    static std::string TypedName(const nlohmann::json& object, const char* field, std::size_t maxBytes);

    // Whether the text is usable as a name: no control characters.
    static bool Printable(const std::string& text);
    // Whether UTF-8 text holds no C0 or C1 control, no line or paragraph separator and none of the
    // Unicode format characters: soft hyphen, the bidirectional marks, embeddings, overrides and isolates
    // (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), zero-width and invisible characters
    // (U+180E, U+200B-U+200D, U+2060-U+2064, U+206A-U+206F, U+FEFF), interlinear annotation (U+FFF9-U+FFFB)
    // and tags (U+E0001, U+E0020-U+E007F).
    static bool TypedNameAllowed(const std::string& text);
};

}  // namespace server
