#pragma once

#include <sched.h>

#include <optional>
#include <string>

#include "bench/http_front/ServerUnderTest.h"

namespace http_front {

// The first `serverCores` of the cores this process may use go to each server it starts, the rest to the
// load: the clients' threads must not take the server's cores when its writes wake them.
struct Cores {
    cpu_set_t server;
    cpu_set_t load;
};

// Splits the cores, says how, and moves this thread (and so every thread it starts later) to the load's;
// nothing when there are too few to split.
std::optional<Cores> SplitCores(int serverCores);
// Starts the server on the server's cores (all of them without a split).
ServerUnderTest StartOnCores(const std::string& binary, const std::optional<Cores>& cores);
// How many cores the server (or the load) has.
int CoreCount(const std::optional<Cores>& cores, bool server);

}  // namespace http_front
