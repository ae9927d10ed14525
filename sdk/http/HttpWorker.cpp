/*
 * Runs one client's calls through a queue and a single thread. Send adds a job under the mutex;
 * Run takes the oldest, makes the call with SendNow and posts the action to the main thread.
 * Posted actions share the `alive_` flag, which outlives the worker and tells them whether to run.
 */
#include "sdk/http/HttpWorker.h"

#include <random>

#include "sdk/http/HttpClient.h"

namespace sdk::http {

// The thread is started by the last initializer, matching the member order, so Run finds the
// queue, mutex and flag ready.
HttpWorker::HttpWorker(engine::MainThreadQueue& queue, Endpoint endpoint)
    : queue_(queue),
      endpoint_(std::move(endpoint)),
      turn_(std::random_device{}()),
      alive_(std::make_shared<bool>(true)),
      thread_([this] { Run(); }) {}

HttpWorker::~HttpWorker() {
    // Set on the main thread, read by queued actions on the main thread: no lock needed.
    *alive_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_one();
    // A call already under way is not broken off; this waits for it to end.
    thread_.join();
}

void HttpWorker::Send(Request request, std::function<void(Answer)> done, Prepare prepare) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(request), std::move(done), std::move(prepare)});
    }
    wake_.notify_one();
}

Answer HttpWorker::SendNow(const Request& request) const {
    httplib::Headers headers;
    if (!request.bearer.empty()) {
        headers.emplace("Authorization", "Bearer " + request.bearer);
    }
    Answer answer;
    httplib::Result result = CallSpread(
        endpoint_, turn_,
        [&](httplib::Client& client) {
            return request.method == "GET" ? client.Get(request.path, headers)
                   : request.method == "PUT"
                       ? client.Put(request.path, headers, request.body, request.contentType)
                   : request.method == "DELETE"
                       ? client.Delete(request.path, headers)
                       : client.Post(request.path, headers, request.body, request.contentType);
        },
        answer.transportError);
    // The status stays 0, which tells callers that no answer came.
    if (!result) {
        return answer;
    }
    answer.status = result->status;
    answer.body = std::move(result->body);
    answer.contentType = result->get_header_value("Content-Type");
    return answer;
}

void HttpWorker::Run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // Tested before the jobs, so stopping wins over queued work.
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // The mutex is free here, so Send does not wait for the network.
        Answer answer = SendNow(job.request);
        if (job.prepare) {
            job.prepare(answer);
        }
        queue_.Post([alive = alive_, done = std::move(job.done), answer = std::move(answer)]() mutable {
            if (*alive && done) {
                done(std::move(answer));
            }
        });
    }
}

}  // namespace sdk::http
