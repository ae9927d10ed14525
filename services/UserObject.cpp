/*
 * Writes a user record as a JSON object by hand, passing keys and values alike through one string
 * escaper.
 */
#include "services/UserObject.h"

#include <cstdio>

namespace tallyra {

namespace {

// A JSON string literal: quotes, backslashes and control characters escaped, everything else as given.
void AppendString(std::string& out, const std::string& text) {
    out += '"';
    // Unsigned matters: where char is signed, the bytes of UTF-8 text from 0x80 up would be
    // negative, fall below 0x20 and be escaped instead of copied.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}

}  // namespace

// Inside the parentheses each name means the parameter, which hides the member.
UserObject::UserObject(std::string email, std::string name, std::string platform, std::string dateTime)
    : email(std::move(email)),
      name(std::move(name)),
      platform(std::move(platform)),
      dateTime(std::move(dateTime)) {}

std::string UserObject::ToJson() const {
    std::string out = "{";
    const std::pair<const char*, const std::string*> members[] = {
        {"email", &email}, {"name", &name}, {"platform", &platform}, {"dateTime", &dateTime}};
    for (const auto& [key, value] : members) {
        // Before the first member the text is just the brace, length 1, so no comma is written. An
        // empty record gives {"email":"","name":"","platform":"","dateTime":""}.
        if (out.size() > 1) {
            out += ',';
        }
        AppendString(out, key);
        out += ':';
        AppendString(out, *value);
    }
    return out + "}";
}

}  // namespace tallyra
