#include "server/room/SendQueue.h"

namespace server::room {
namespace {

// Room for this many frames is kept by a queue that empties; past it, it is let go.
constexpr std::size_t kKeptFrames = 16;

}  // namespace

void SendQueue::Push(net::room::Frame frame) {
    bytes_ += frame->size();
    frames_.push_back(std::move(frame));
}

std::size_t SendQueue::Gather(std::span<asio::const_buffer> into) const {
    std::size_t count = 0;
    for (auto frame = frames_.begin() + static_cast<std::ptrdiff_t>(head_);
         frame != frames_.end() && count < into.size(); ++frame, ++count) {
        std::size_t skip = count == 0 ? frontWritten_ : 0;
        into[count] = asio::const_buffer((*frame)->data() + skip, (*frame)->size() - skip);
    }
    return count;
}

void SendQueue::Written(std::size_t written) {
    bytes_ -= written;
    while (written > 0) {
        std::size_t left = frames_[head_]->size() - frontWritten_;
        if (written < left) {
            frontWritten_ += written;
            return;
        }
        written -= left;
        frames_[head_++].reset();
        frontWritten_ = 0;
    }
    if (Empty()) {
        if (frames_.capacity() > kKeptFrames) {
            std::vector<net::room::Frame>().swap(frames_);
        } else {
            frames_.clear();
        }
        head_ = 0;
    } else if (head_ >= kKeptFrames && head_ * 2 >= frames_.size()) {
        // Written frames at the front are dropped now and then, so a queue that never empties stays small.
        frames_.erase(frames_.begin(), frames_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

}  // namespace server::room
