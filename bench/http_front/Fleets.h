#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/http_front/Connection.h"
#include "bench/http_front/Workers.h"

namespace http_front {

// What a fleet saw of the server closing its connections.
struct Closes {
    long count = 0;
    // Seconds from each connection's opening (slowloris) or its answer (idle) to the server's close.
    std::vector<double> ages;
    // Status of the answer the server sent before closing (0: none), and how often.
    std::map<int, int> answers;
};

// Connections opened by coroutines on the workers and ended together by Stop. Whatever the coroutines use
// is held by shared pointers, so a coroutine outliving a Stop that gave up waiting is still sound.
class Fleet {
public:
    struct Slot {
        explicit Slot(asio::io_context& context) : io(context), pause(context) {}
        asio::io_context& io;
        std::shared_ptr<Connection> connection;
        asio::steady_timer pause;
    };
    struct State {
        std::atomic<bool> stopping{false};
        std::atomic<int> live{0};
        std::atomic<int> open{0};
        std::atomic<long> opened{0};
        std::atomic<long> failed{0};
        std::atomic<long> answered{0};
        std::mutex mutex;
        Closes closes;
        std::vector<std::shared_ptr<Slot>> slots;
        void RecordClose(double age, int status);
    };

    Fleet(Workers& workers, tcp::endpoint server, int sources)
        : workers_(workers), server_(server), sources_(sources) {}
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;
    ~Fleet() { Stop(); }

    int Open() const { return state_->open; }
    long Opened() const { return state_->opened; }
    long Failed() const { return state_->failed; }
    long Answered() const { return state_->answered; }
    long ClosedByServer() const;
    // Closes every connection and waits (at most 10 s) for the coroutines to end; the server's closes.
    Closes Stop();

protected:
    std::shared_ptr<Slot> AddSlot(int index);

    Workers& workers_;
    tcp::endpoint server_;
    int sources_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Connections that each send one byte of a request head every `dripMin` to `dripMax` (drawn afresh each
// time), never finishing it; one the server closes is opened again at its next byte, as an attacker would.
class SlowlorisFleet : public Fleet {
public:
    using Fleet::Fleet;
    // Opens `count` connections spread over `ramp`.
    void Start(int count, Clock::duration ramp, Clock::duration dripMin, Clock::duration dripMax);
};

// Connections that each make one GET /health and then stay open, quiet, until the server closes them.
class IdleFleet : public Fleet {
public:
    using Fleet::Fleet;
    void Start(int count, Clock::duration ramp);
};

}  // namespace http_front
