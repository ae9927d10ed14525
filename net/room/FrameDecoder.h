#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace net::room {

// Cuts a byte stream into frames: a 4-byte big-endian length, then that many payload bytes. A length of 0
// or above kMaxFrameBytes is an error that stops the stream for good (there is no way to find the next
// frame). Complete frames inside one chunk are handed out without copying; only an unfinished frame is
// held, and the buffer it needed is let go once it completes, so an idle stream holds no memory.
class FrameDecoder {
public:
    enum class Error { None, EmptyFrame, FrameTooLarge };

    // Called with each complete payload; returns false to stop feeding (the stream was closed).
    using FrameHandler = std::function<bool(std::span<const std::uint8_t> payload)>;

    Error Feed(std::span<const std::uint8_t> bytes, const FrameHandler& onFrame);

    Error LastError() const { return error_; }
    // Bytes of an unfinished frame are held: a stream that ends now ended inside a frame.
    bool MidFrame() const { return !pending_.empty(); }
    // The length the unfinished frame announced, once its header is complete (for log lines).
    std::size_t PendingBytes() const { return pending_.size(); }
    // Memory held for the unfinished frame: in step with the bytes that came, not the length announced.
    std::size_t HeldBytes() const { return pending_.capacity(); }

private:
    Error Check(std::uint32_t length);

    std::vector<std::uint8_t> pending_;
    std::uint32_t length_ = 0;
    Error error_ = Error::None;
};

const char* FrameErrorText(FrameDecoder::Error error);

}  // namespace net::room
