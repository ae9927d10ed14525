/*
 * Turns the raw target of a request line into a decoded path and an ordered list of query
 * parameters. Parse reduces an absolute URL to its path, cuts the fragment, splits at '?', '&' and
 * '=', and hands the pieces to Decode. Splitting comes before decoding, so an escaped delimiter
 * stays data: "/a%3Fb" is the path "/a?b" with no query. A piece that fails to decode refuses the
 * whole target.
 */
#include "server/HttpTarget.h"

#include "net/room/Utf8.h"

namespace server {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent-decodes one part of the target; nothing when an escape is broken or the text is not fit to use.
std::optional<std::string> Decode(std::string_view text, bool plusIsSpace, std::string* why) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%4" at the end is broken, while "%41" gives 4
            // * 16 + 1 = 65, 'A'.
            int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                *why = "a percent escape is broken";
                return std::nullopt;
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    // Checked on the decoded bytes, since "%00" shows its NUL only here and "%C3%A9" is one
    // character only once both escapes are joined.
    if (out.find('\0') != std::string::npos) {
        *why = "the address holds a NUL character";
        return std::nullopt;
    }
    if (!net::room::IsValidUtf8(out)) {
        *why = "the address is not UTF-8";
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<HttpTarget> HttpTarget::Parse(std::string_view target, std::string* why) {
    std::string ignored;
    if (!why) {
        why = &ignored;
    }
    // Declared outside the branch because target may view its characters until Parse returns.
    std::string rooted;
    if (target.starts_with("http://") || target.starts_with("https://")) {
        std::size_t afterScheme = target.find("//") + 2;
        std::size_t pathStart = target.find_first_of("/?", afterScheme);
        target = pathStart == std::string_view::npos ? std::string_view("/") : target.substr(pathStart);
        if (target.starts_with('?')) {
            // "http://host?query" names the root.
            rooted = "/" + std::string(target);
            target = rooted;
        }
    }
    if (!target.starts_with('/')) {
        *why = "the request target is not a path";
        return std::nullopt;
    }
    // Cut before the search for '?', so a '?' inside the fragment starts no query.
    if (target.find('#') != std::string_view::npos) {
        target = target.substr(0, target.find('#'));
    }
    HttpTarget parsed;
    std::size_t question = target.find('?');
    auto path = Decode(target.substr(0, question), false, why);
    if (!path) {
        return std::nullopt;
    }
    parsed.path = std::move(*path);
    if (question == std::string_view::npos) {
        return parsed;
    }
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        // Only the first '=' splits: "a=b=c" gives "a" and "b=c", and "a" alone gets an empty
        // value.
        std::size_t equals = pair.find('=');
        auto key = Decode(pair.substr(0, equals), true, why);
        auto value = Decode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1),
                            true, why);
        if (!key || !value) {
            return std::nullopt;
        }
        // Repeated keys are all kept, in the order sent.
        parsed.params.emplace_back(std::move(*key), std::move(*value));
    }
    return parsed;
}

}  // namespace server
