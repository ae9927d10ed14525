/*
 * Times GET /health on fresh connections at a fixed pace and files each result as a latency or
 * under one kind of failure. A pacing coroutine starts the probes without waiting for their
 * answers, and they add to one shared ProbeFigures. Everything runs on a private io_context driven
 * by the calling thread alone, so the figures need no lock.
 */
#include "bench/http_front/HealthProbe.h"

namespace http_front {
namespace {

asio::awaitable<void> ProbeOnce(asio::io_context& io, tcp::endpoint server, Clock::duration timeout,
                                ProbeFigures& figures) {
    static const std::string kRequest = RequestText("GET", "/health", "Connection: close\r\n");
    auto connection = std::make_shared<Connection>(io);
    auto start = Clock::now();
    connection->SetDeadline(timeout);
    if (!co_await connection->Connect(server, asio::ip::make_address("127.0.0.1"))) {
        // An expired deadline makes the connect fail too, so TimedOut is what tells a timeout from
        // a refusal.
        ++(connection->TimedOut() ? figures.timeouts : figures.refused);
        co_return;
    }
    std::optional<Response> answer;
    if (co_await connection->Write(kRequest)) {
        answer = co_await connection->ReadResponse();
    }
    connection->ClearDeadline();
    connection->Close();
    if (!answer) {
        ++(connection->TimedOut() ? figures.timeouts : figures.cut);
    } else if (answer->status != 200) {
        ++figures.wrongStatus;
    } else {
        figures.milliseconds.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
}

}  // namespace

ProbeFigures ProbeHealth(const tcp::endpoint& server, int count, Clock::duration interval,
                         Clock::duration timeout) {
    asio::io_context io;
    ProbeFigures figures;
    figures.count = count;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            asio::steady_timer pace(io);
            auto start = Clock::now();
            for (int i = 0; i < count; ++i) {
                asio::co_spawn(io, ProbeOnce(io, server, timeout, figures), asio::detached);
                // Counted from the common start, so late wake-ups do not add up: at 10 ms, the
                // third wait ends at start + 30 ms.
                pace.expires_at(start + interval * (i + 1));
                co_await pace.async_wait(asio::use_awaitable);
            }
        },
        asio::detached);
    // Returns once the pacing coroutine and every detached probe have ended; they refer to this
    // function's locals, so it must not return sooner.
    io.run();
    return figures;
}

}  // namespace http_front
