#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Sequence.h"
#include "engine/Texture.h"

namespace engine {

// One download started by Web::Download. Everything here is read and written on the main thread: the
// answer arrives between frames, so a request seen not done stays so until the next frame.
// A sequence waits for it with `co_await WaitFor(request)`.
class WebRequest {
public:
    explicit WebRequest(std::string url) : url_(std::move(url)) {}

    const std::string& Url() const { return url_; }
    bool IsDone() const { return done_; }
    // Done without an error.
    bool Succeeded() const { return done_ && error_.empty(); }
    // Why the download failed ("HTTP 404", a refused address, a limit); empty while running and on success.
    const std::string& Error() const { return error_; }
    // The HTTP status when a server answered, else 0.
    int StatusCode() const { return status_; }
    // The answer's body (also kept for an HTTP error status).
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    std::string_view Text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }
    // The answer decoded as a picture, once; nullptr (with `error` set when given) when the download
    // failed or the bytes are not a picture.
    std::shared_ptr<engine::Texture> Texture(std::string* error = nullptr);

    // Runs `action` on the main thread once the request is done (at once when it already is).
    void OnDone(std::function<void(WebRequest&)> action);

    // `co_await *request` in a Sequence goes on in the frame the answer arrives; keep the request alive.
    WaitUntil operator co_await() const {
        return WaitUntil{[this] { return done_; }};
    }

private:
    friend class Web;
    // Called by Web on the main thread when the answer is in.
    void Finish(std::vector<std::uint8_t> bytes, int status, std::string error);

    std::string url_;
    bool done_ = false;
    std::string error_;
    int status_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::shared_ptr<engine::Texture> texture_;
    std::string textureError_;
    bool decoded_ = false;
    std::vector<std::function<void(WebRequest&)>> onDone_;
};

// `co_await WaitFor(request)`: as `co_await *request`, holding the request while it waits.
inline WaitUntil WaitFor(std::shared_ptr<WebRequest> request) {
    return WaitUntil{[request = std::move(request)] { return request->IsDone(); }};
}

}  // namespace engine
