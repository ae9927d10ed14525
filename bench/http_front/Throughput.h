#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "bench/http_front/Connection.h"
#include "bench/http_front/Workers.h"

namespace http_front {

struct ThroughputFigures {
    double seconds = 0;
    // Milliseconds from sending to the whole answer, of the requests answered 200 inside the measured time
    // (a request that had to connect first counts its connect).
    std::vector<double> milliseconds;
    long wrongStatus = 0;
    long timeouts = 0;
    long failures = 0;  // a connect refused, or the connection cut before the answer
    long connects = 0;  // every connect made, the clients' first ones included
    void Add(const ThroughputFigures& more) {
        seconds += more.seconds;
        milliseconds.insert(milliseconds.end(), more.milliseconds.begin(), more.milliseconds.end());
        wrongStatus += more.wrongStatus;
        timeouts += more.timeouts;
        failures += more.failures;
        connects += more.connects;
    }
    double PerSecond() const { return seconds > 0 ? static_cast<double>(milliseconds.size()) / seconds : 0; }
};

// `clients` keep-alive clients on the workers, each sending `request` again as soon as it is answered
// (connecting again when the server closes), for `warmUp` and then `measure`. Each request has `timeout`.
ThroughputFigures MeasureThroughput(Workers& workers, const tcp::endpoint& server, int sources, int clients,
                                    const std::string& request, Clock::duration warmUp,
                                    Clock::duration measure, Clock::duration timeout);

}  // namespace http_front
