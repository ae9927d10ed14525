/*
 * Splits an address into scheme, host, port and target, or rejects it as a whole. ParseUrl first
 * refuses spaces and control characters, then requires a scheme followed by "://". A file address
 * becomes a percent-decoded path without a host, while other schemes keep their target encoded as
 * written.
 */
#include "engine/internal/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine::internal {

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

}  // namespace

// Returns the lower-cased text before the first colon, or an empty string if that is no valid
// scheme: "HTTP:x" gives "http", "1a:x" gives nothing.
std::string SchemeOf(std::string_view text) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    std::string scheme(text.substr(0, colon));
    for (char& c : scheme) {
        // The cast is needed because the cctype functions are undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return {};
        }
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) {
        return {};
    }
    return scheme;
}

bool HasOnlyAddressCharacters(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Refuses space, the control characters below it and DEL. Bytes from 0x80 up pass, so
        // UTF-8 text is let through.
        return u <= 0x20 || u == 0x7F;
    });
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An incomplete or invalid escape such as "%4" or "%zz" is kept as it is. Output is not
        // decoded again, so "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<Url> ParseUrl(std::string_view text) {
    if (!HasOnlyAddressCharacters(text)) {
        return std::nullopt;
    }
    Url url;
    url.scheme = SchemeOf(text);
    if (url.scheme.empty() || text.substr(url.scheme.size(), 3) != "://") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(url.scheme.size() + 3);
    if (url.scheme == "file") {
        // file:///path or file://localhost/path; a remote host is not a file we can read.
        if (rest.starts_with("localhost/")) {
            // Removes the 9 letters of "localhost" but leaves the slash that begins the path.
            rest.remove_prefix(9);
        }
        if (!rest.starts_with('/')) {
            return std::nullopt;
        }
        // Cut before decoding, so an encoded "%3F" stays in the path as a question mark.
        const size_t end = rest.find_first_of("?#");
        url.target = PercentDecode(rest.substr(0, end));
        // A decoded "%00" would end the path early in functions that take C strings.
        if (url.target.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        return url;
    }
    const size_t slash = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, slash);
    // Without this test, substr would throw when nothing follows the authority.
    std::string_view target = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    if (authority.empty() || authority.find('@') != std::string_view::npos) {
        return std::nullopt;  // credentials in an address are not passed on
    }
    // Host, possibly [v6], then an optional port.
    std::string_view host = authority;
    std::string_view port;
    // A bracketed host contains colons itself, so the port is looked for only after the closing
    // bracket. The brackets stay in `host`.
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return std::nullopt;
            }
            port = authority.substr(close + 2);
        }
    } else if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) {
        return std::nullopt;
    }
    url.host = std::string(host);
    // A colon with nothing after it counts as no port, and `url.port` keeps its default.
    if (!port.empty()) {
        int value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // Comparing `end` rejects trailing characters such as "80x"; numbers too large for an int
        // are reported through `ec`.
        if (ec != std::errc{} || end != port.data() + port.size() || value <= 0 || value > 65535) {
            return std::nullopt;
        }
        url.port = value;
    }
    // The fragment is meant for the client alone and is not part of a request.
    const size_t fragment = target.find('#');
    target = target.substr(0, fragment);
    // The target thus begins with a slash: an empty one becomes "/", and "?q=1" becomes "/?q=1".
    url.target =
        target.empty() ? "/" : (target.front() == '?' ? "/" + std::string(target) : std::string(target));
    return url;
}

}  // namespace engine::internal
