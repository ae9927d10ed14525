#pragma once

#include <asio/buffer.hpp>
#include <cstddef>
#include <span>
#include <vector>

#include "net/room/Frame.h"

namespace server::room {

// The frames waiting for one connection's socket, oldest first. A socket may take only part of what it is
// offered, so the oldest frame can be half written; the next write starts where the last one stopped.
class SendQueue {
public:
    void Push(net::room::Frame frame);

    bool Empty() const { return head_ == frames_.size(); }
    // Bytes not written yet.
    std::size_t Bytes() const { return bytes_; }

    // Fills `into` with the bytes still to write, a buffer a frame, as many frames as fit; returns how many.
    std::size_t Gather(std::span<asio::const_buffer> into) const;
    // The socket took `written` bytes of what Gather offered: drops the frames they complete.
    void Written(std::size_t written);

private:
    // Frames from head_ on are unwritten. A queue that empties lets its room go once it had grown, so an
    // idle connection's queue holds nothing.
    std::vector<net::room::Frame> frames_;
    std::size_t head_ = 0;
    std::size_t frontWritten_ = 0;  // bytes of the oldest frame already written
    std::size_t bytes_ = 0;
};

}  // namespace server::room
