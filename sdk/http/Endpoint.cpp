/*
 * Parses server addresses into endpoints and writes them back as base URLs. FromUrls cuts a list
 * at its commas and gives each piece to FromUrl, which consumes the text from the left: scheme,
 * host, then port. The first address becomes the endpoint itself and the others go into `more`,
 * from where At takes them out again.
 */
#include "sdk/http/Endpoint.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace sdk::http {
namespace {

// `prefix` must be in lower case, as only the characters of `text` are lowered for the comparison.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char want, char got) {
               return std::tolower(static_cast<unsigned char>(got)) == want;
           });
}

// Letters, digits and the punctuation of names and addresses; nothing that could end or bend a URL.
bool IsHostCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

}  // namespace

std::string Endpoint::BaseUrl() const {
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(tls ? "https://" : "http://") + (ipv6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}

Endpoint Endpoint::At(std::size_t i) const {
    // An index past the end falls back to the first server. The result has an empty `more`, so its
    // own Count is 1.
    if (i == 0 || i > more.size()) {
        return {host, port, tls, caFile, {}};
    }
    const Server& server = more[i - 1];
    return {server.host, server.port, server.tls, caFile, {}};
}

std::optional<Endpoint> Endpoint::FromUrls(std::string_view urls) {
    std::optional<Endpoint> first;
    for (;;) {
        const auto comma = urls.find(',');
        // An empty piece, as after a trailing comma, is no address and refuses the whole list.
        auto one = FromUrl(urls.substr(0, comma));
        if (!one) {
            return std::nullopt;
        }
        if (!first) {
            first = std::move(one);
        } else {
            first->more.push_back({one->host, one->port, one->tls});
        }
        if (comma == std::string_view::npos) {
            return first;
        }
        urls.remove_prefix(comma + 1);
    }
}

std::optional<Endpoint> Endpoint::FromUrl(std::string_view url) {
    Endpoint endpoint;
    if (StartsWithNoCase(url, "https://")) {
        endpoint.tls = true;
        endpoint.port = 443;
        url.remove_prefix(8);
    } else if (StartsWithNoCase(url, "http://")) {
        endpoint.port = 80;
        url.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    // One closing slash is dropped; a second one, or a path, fails the host or port checks below.
    if (!url.empty() && url.back() == '/') {
        url.remove_suffix(1);
    }
    std::string_view host;
    if (!url.empty() && url.front() == '[') {
        const auto close = url.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = url.substr(1, close - 1);
        url.remove_prefix(close + 1);
        if (host.empty() || !std::all_of(host.begin(), host.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
            })) {
            return std::nullopt;
        }
    } else {
        host = url.substr(0, url.find(':'));
        url.remove_prefix(host.size());
        if (host.empty() || !std::all_of(host.begin(), host.end(), IsHostCharacter)) {
            return std::nullopt;
        }
    }
    if (!url.empty()) {
        if (url.front() != ':' || url.size() == 1) {
            return std::nullopt;
        }
        url.remove_prefix(1);
        int port = 0;
        const auto [end, error] = std::from_chars(url.data(), url.data() + url.size(), port);
        // The whole rest must be the number: "80x" stops early and "70000" is out of range.
        if (error != std::errc{} || end != url.data() + url.size() || port < 1 || port > 65535) {
            return std::nullopt;
        }
        endpoint.port = port;
    }
    endpoint.host = std::string(host);
    return endpoint;
}

}  // namespace sdk::http
