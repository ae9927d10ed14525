#pragma once

#include <chrono>
#include <vector>

#include "bench/http_front/Connection.h"

namespace http_front {

struct ProbeFigures {
    int count = 0;
    // Milliseconds from the connect to the whole answer, of the probes answered 200.
    std::vector<double> milliseconds;
    int timeouts = 0;     // no whole answer within the timeout (connect included)
    int refused = 0;      // the connect failed
    int cut = 0;          // the server closed before the whole answer
    int wrongStatus = 0;  // answered, but not 200
    int Failures() const { return timeouts + refused + cut + wrongStatus; }
};

// `count` GET /health requests from 127.0.0.1, one started every `interval` whatever the earlier ones do,
// each on a connection of its own with `timeout` for all of it. Runs on the calling thread; returns when the
// last has answered or timed out.
ProbeFigures ProbeHealth(const tcp::endpoint& server, int count, Clock::duration interval,
                         Clock::duration timeout);

}  // namespace http_front
