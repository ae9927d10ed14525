/*
 * Holds the answer of one download and hands it out as raw bytes, as a picture decoded on the
 * first request, or through callbacks. Finish stores the whole answer before it runs the
 * callbacks, so they can read it.
 */
#include "engine/WebRequest.h"

#include <cassert>

namespace engine {

std::shared_ptr<engine::Texture> WebRequest::Texture(std::string* error) {
    if (!decoded_ && done_) {
        decoded_ = true;
        if (!error_.empty()) {
            textureError_ = error_;
        } else {
            texture_ = engine::Texture::LoadFromMemory(bytes_, &textureError_);
            if (texture_ != nullptr) {
                texture_->name = url_;
            }
        }
    }
    if (texture_ == nullptr && error != nullptr) {
        *error = done_ ? textureError_ : "download not done";
    }
    return texture_;
}

void WebRequest::OnDone(std::function<void(WebRequest&)> action) {
    if (done_) {
        action(*this);
        return;
    }
    onDone_.push_back(std::move(action));
}

void WebRequest::Finish(std::vector<std::uint8_t> bytes, int status, std::string error) {
    assert(!done_ && "a web request finishes once");
    done_ = true;
    bytes_ = std::move(bytes);
    status_ = status;
    error_ = std::move(error);
    // Moved out before the walk: a callback that calls OnDone sees done_ set and runs its action
    // at once, so the list being walked does not grow.
    auto actions = std::move(onDone_);
    for (auto& action : actions) {
        action(*this);
    }
}

}  // namespace engine
