#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::http {

// Where a service client finds tallyra-server.
struct Endpoint {
    std::string host = "127.0.0.1";
    int port = 8750;
    // https: the server's certificate must chain to the system's CA store, or, when `caFile` names a PEM
    // file, to its certificates alone; and it must be for `host`.
    bool tls = false;
    std::string caFile;
    // Further HTTP processes of the same deployment (one store): calls are spread over the address above
    // and these, each call to the next in turn, and passed on to the next when one refuses the connection.
    struct Server {
        std::string host;
        int port = 0;
        bool tls = false;
    };
    std::vector<Server> more;

    // How many servers there are, and the i-th (0 the one above, the rest from `more`), as an endpoint of
    // its own.
    std::size_t Count() const { return 1 + more.size(); }
    Endpoint At(std::size_t i) const;

    // "http://HOST:PORT" or "https://HOST:PORT" (an IPv6 host in brackets).
    std::string BaseUrl() const;

    // An endpoint from "http://HOST[:PORT][/]" or "https://HOST[:PORT][/]" (the port the scheme's own,
    // 80 or 443, when none is given); nothing for any other form, a path or a user name among them.
    static std::optional<Endpoint> FromUrl(std::string_view url);
    // The same from one or more such addresses, separated by commas; nothing when any one is not.
    static std::optional<Endpoint> FromUrls(std::string_view urls);
};

}  // namespace sdk::http
