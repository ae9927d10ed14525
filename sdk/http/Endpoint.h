#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sdk::http {

// Where a service client finds tallyra-server.
struct Endpoint {
    std::string host = "127.0.0.1";
    int port = 8750;
    // https: the server's certificate must chain to the system's CA store, or, when `caFile` names a PEM
    // file, to its certificates alone; and it must be for `host`.
    bool tls = false;
    std::string caFile;

    // "http://HOST:PORT" or "https://HOST:PORT" (an IPv6 host in brackets).
    std::string BaseUrl() const;

    // An endpoint from "http://HOST[:PORT][/]" or "https://HOST[:PORT][/]" (the port the scheme's own,
    // 80 or 443, when none is given); nothing for any other form, a path or a user name among them.
    static std::optional<Endpoint> FromUrl(std::string_view url);
};

}  // namespace sdk::http
