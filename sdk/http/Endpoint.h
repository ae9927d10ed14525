#pragma once

#include <string>

namespace sdk::http {

// Where a service client finds tallyra-server.
struct Endpoint {
    std::string host = "127.0.0.1";
    int port = 8750;

    std::string BaseUrl() const { return "http://" + host + ":" + std::to_string(port); }
};

}  // namespace sdk::http
