#pragma once

#include <memory>
#include <string>

#include "server/HttpService.h"

namespace server {

// The network side of the HTTP service: Boost.Beast on asio. A few reactor threads accept connections and
// move bytes; each request is read within the service's limits (header and body deadlines, sizes, counts,
// the route's body limit applied as the bytes arrive, chunked or not) and handed whole to a worker pool, so
// hashing or drawing never holds up the reactor. Connections are capped in total and per address.
class HttpFront {
public:
    HttpFront(const HttpService& service, const HttpService::Limits& limits);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds host:port (0 picks a free port) and serves; returns the bound port, throws std::runtime_error
    // when it cannot bind or the TLS files cannot be used.
    int Start(const std::string& host, int port);
    // Stops accepting, lets running handlers finish, closes every connection. Safe to call twice.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
