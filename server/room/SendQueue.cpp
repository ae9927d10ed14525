#include "server/room/SendQueue.h"

namespace server::room {

void SendQueue::Push(Frame frame) {
    bytes_ += frame->size();
    frames_.push_back(std::move(frame));
}

std::size_t SendQueue::Gather(std::span<asio::const_buffer> into) const {
    std::size_t count = 0;
    for (auto frame = frames_.begin(); frame != frames_.end() && count < into.size(); ++frame, ++count) {
        std::size_t skip = count == 0 ? frontWritten_ : 0;
        into[count] = asio::const_buffer((*frame)->data() + skip, (*frame)->size() - skip);
    }
    return count;
}

void SendQueue::Written(std::size_t written) {
    bytes_ -= written;
    while (written > 0) {
        std::size_t left = frames_.front()->size() - frontWritten_;
        if (written < left) {
            frontWritten_ += written;
            return;
        }
        written -= left;
        frames_.pop_front();
        frontWritten_ = 0;
    }
}

}  // namespace server::room
