#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/MainThreadQueue.h"
#include "sdk/http/Endpoint.h"

namespace sdk::http {

struct Request {
    std::string method = "GET";
    std::string path;
    std::string body;
    std::string contentType = "application/json";
    // Sent as "Authorization: Bearer ..." when not empty.
    std::string bearer;
};

struct Answer {
    // 0 when no answer came (the server is unreachable, the connection broke).
    int status = 0;
    std::string body;
    std::string contentType;
    // Why no answer came.
    std::string transportError;

    bool Ok() const { return status >= 200 && status < 300; }
};

// One client's HTTP calls to tallyra-server, sent in order on a thread of its own. Each answer is handed to
// its action on the main thread, through the App's MainThreadQueue. Actions still queued when the worker
// is destroyed never run, so an answer can never reach a client that is gone.
class HttpWorker {
public:
    // Runs on the worker thread before the answer is posted, for work too heavy for a frame (decoding).
    using Prepare = std::function<void(Answer&)>;

    HttpWorker(engine::MainThreadQueue& queue, Endpoint endpoint);
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    void Send(Request request, std::function<void(Answer)> done, Prepare prepare = nullptr);
    // Sends from the calling thread and waits (for clients with a sending thread of their own).
    Answer SendNow(const Request& request) const;

    const Endpoint& GetEndpoint() const { return endpoint_; }

private:
    struct Job {
        Request request;
        std::function<void(Answer)> done;
        Prepare prepare;
    };
    void Run();

    engine::MainThreadQueue& queue_;
    Endpoint endpoint_;
    // Whose turn the next call is, among the endpoint's servers; from a random start, so that many
    // clients spread evenly from their first call on.
    mutable std::atomic<std::size_t> turn_;
    std::shared_ptr<bool> alive_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace sdk::http
