#pragma once

#include <asio.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace http_front {

// Client threads, each running an io_context of its own: a connection lives on one of them, so its socket,
// deadline and coroutines never need a lock.
class Workers {
public:
    explicit Workers(int threads) {
        for (int i = 0; i < threads; ++i) {
            auto worker = std::make_unique<Worker>();
            worker->thread = std::thread([io = &worker->io] { io->run(); });
            workers_.push_back(std::move(worker));
        }
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers() {
        for (auto& worker : workers_) {
            worker->guard.reset();
            worker->io.stop();
            worker->thread.join();
        }
    }

    asio::io_context& At(int index) {
        return workers_[static_cast<std::size_t>(index) % workers_.size()]->io;
    }

private:
    struct Worker {
        asio::io_context io;
        asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
        std::thread thread;
    };
    std::vector<std::unique_ptr<Worker>> workers_;
};

// The loopback address connection `index` comes from: 127.1.x.y, over `count` addresses, so a front that caps
// connections per address sees the fleets as many devices. (All of 127.0.0.0/8 reaches the loopback.)
inline asio::ip::address SourceAddress(int index, int count) {
    auto n = static_cast<unsigned>(index % count);
    return asio::ip::address_v4((127u << 24) | (1u << 16) | ((n / 250) << 8) | (n % 250 + 1));
}

}  // namespace http_front
