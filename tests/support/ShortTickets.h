#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace tallyra::test {

// Backend tickets short enough that a test can outwait one. The server counts a ticket's life in whole
// seconds from the second it was given in, so a ticket of N seconds may hold for little more than N - 1;
// and a call refused for an expired ticket goes out again on the ticket its renewal brings, which must
// still hold by then however busy the machine is. Five seconds leave four for the renewal and the call.
inline constexpr int kShortTicketSeconds = 5;

// The server's arguments that give its tickets that life.
inline std::vector<std::string> ShortTicketArgs() {
    return {"--ticket-lifetime", std::to_string(kShortTicketSeconds)};
}

// Sleeps until a ticket given before the call has expired on the server's clock (the wall clock).
inline void OutwaitAShortTicket() {
    std::this_thread::sleep_for(std::chrono::milliseconds(kShortTicketSeconds * 1000 + 100));
}

}  // namespace tallyra::test
