#pragma once

#include <optional>
#include <string>

#include "bench/http_front/Connection.h"

namespace http_front {

// Seconds until GET /health is answered 200, or -1 when it is not within `limit`.
double WaitForHealth(const tcp::endpoint& server, Clock::duration limit);

// A new account's session ticket, with one statistic posted so GET /backend/statistics has a row to return;
// nothing (and `trouble` says why) when a step is refused.
std::optional<std::string> SessionTicket(const tcp::endpoint& server, std::string& trouble);

}  // namespace http_front
