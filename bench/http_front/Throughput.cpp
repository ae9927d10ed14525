/*
 * Measures request throughput with many coroutine clients, each looping over one keep-alive
 * connection. MeasureThroughput fills a shared Run, spawns the clients across the workers and
 * sleeps until they finish or a deadline passes. Each client counts into figures of its own and
 * merges them under the mutex once, at its end, so clients share no lock while requests are timed.
 */
#include "bench/http_front/Throughput.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace http_front {
namespace {

// Held by shared_ptr in each client as well as the caller, so a client still running when the
// caller gives up keeps valid memory.
struct Run {
    std::string request;
    tcp::endpoint server;
    Clock::time_point from;
    Clock::time_point until;
    Clock::duration timeout;
    std::atomic<int> live{0};
    std::mutex mutex;
    ThroughputFigures figures;
};

asio::awaitable<void> Client(asio::io_context& io, std::shared_ptr<Run> run, asio::ip::address source) {
    ThroughputFigures mine;
    mine.milliseconds.reserve(1 << 14);
    auto connection = std::make_shared<Connection>(io);
    asio::steady_timer backOff(io);
    while (Clock::now() < run->until) {
        auto sent = Clock::now();
        // Set anew on each pass, so one timeout spans connect, write and read together.
        connection->SetDeadline(run->timeout);
        bool reused = connection->IsOpen();
        bool connected = reused || co_await connection->Connect(run->server, source);
        mine.connects += connected && !reused ? 1 : 0;
        std::optional<Response> answer;
        if (connected) {
            if (co_await connection->Write(run->request)) {
                answer = co_await connection->ReadResponse();
            }
        }
        auto done = Clock::now();
        // A request must lie wholly inside the window. With a window from 2 s to 12 s, one sent at
        // 1.99 and answered at 2.01 is left out, as is one answered at 12.01.
        bool counted = sent >= run->from && done <= run->until;
        if (!answer) {
            if (counted) {
                ++(connection->TimedOut() ? mine.timeouts : mine.failures);
            }
            connection->Close();
            // A server that refuses or cuts every connection is not hammered in a loop.
            backOff.expires_after(std::chrono::milliseconds(50));
            asio::error_code ignored;
            co_await backOff.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
            continue;
        }
        if (counted) {
            if (answer->status == 200) {
                mine.milliseconds.push_back(std::chrono::duration<double, std::milli>(done - sent).count());
            } else {
                ++mine.wrongStatus;
            }
        }
        if (answer->close) {
            connection->Close();
        }
    }
    connection->ClearDeadline();
    connection->Close();
    std::lock_guard lock(run->mutex);
    auto& all = run->figures;
    all.milliseconds.insert(all.milliseconds.end(), mine.milliseconds.begin(), mine.milliseconds.end());
    all.wrongStatus += mine.wrongStatus;
    all.timeouts += mine.timeouts;
    all.failures += mine.failures;
    all.connects += mine.connects;
    // Lowered after the merge, so a count of 0 means every client's figures are in.
    --run->live;
}

}  // namespace

ThroughputFigures MeasureThroughput(Workers& workers, const tcp::endpoint& server, int sources, int clients,
                                    const std::string& request, Clock::duration warmUp,
                                    Clock::duration measure, Clock::duration timeout) {
    auto run = std::make_shared<Run>();
    run->request = request;
    run->server = server;
    run->from = Clock::now() + warmUp;
    run->until = run->from + measure;
    run->timeout = timeout;
    // Set before the first spawn, since clients start on other threads while the loop is still
    // running.
    run->live = clients;
    for (int i = 0; i < clients; ++i) {
        asio::io_context& io = workers.At(i);
        // `sources` must not be 0, as SourceAddress takes the index modulo it.
        asio::co_spawn(io, Client(io, run, SourceAddress(i, sources)), asio::detached);
    }
    // Each client ends within its request's timeout (and a back-off) of the end.
    auto deadline = run->until + timeout + std::chrono::seconds(5);
    while (run->live > 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(run->mutex);
    ThroughputFigures figures = run->figures;
    // The warm-up and the wait for stragglers are left out: 5000 answers in a 10 s window make 500
    // per second.
    figures.seconds = std::chrono::duration<double>(measure).count();
    return figures;
}

}  // namespace http_front
