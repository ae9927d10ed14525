#include "net/room/FrameDecoder.h"

#include <algorithm>

#include "net/room/Limits.h"

namespace net::room {
namespace {

std::uint32_t ReadLength(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Frames larger than this leave their buffer behind once done; smaller ones keep it for the next.
constexpr std::size_t kKeptBufferBytes = 512;

}  // namespace

FrameDecoder::Error FrameDecoder::Check(std::uint32_t length) {
    if (length == 0) {
        error_ = Error::EmptyFrame;
    } else if (length > kMaxFrameBytes) {
        error_ = Error::FrameTooLarge;
    }
    return error_;
}

FrameDecoder::Error FrameDecoder::Feed(std::span<const std::uint8_t> bytes, const FrameHandler& onFrame) {
    while (error_ == Error::None && !bytes.empty()) {
        if (pending_.empty() && bytes.size() >= kFrameHeaderBytes) {
            std::uint32_t length = ReadLength(bytes.data());
            if (Check(length) != Error::None) {
                break;
            }
            if (bytes.size() - kFrameHeaderBytes >= length) {
                auto payload = bytes.subspan(kFrameHeaderBytes, length);
                bytes = bytes.subspan(kFrameHeaderBytes + length);
                if (!onFrame(payload)) {
                    break;
                }
                continue;
            }
        }
        if (pending_.size() < kFrameHeaderBytes) {
            std::size_t take = std::min(kFrameHeaderBytes - pending_.size(), bytes.size());
            pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
            bytes = bytes.subspan(take);
            if (pending_.size() < kFrameHeaderBytes) {
                break;
            }
            length_ = ReadLength(pending_.data());
            if (Check(length_) != Error::None) {
                break;
            }
            // No room is taken for what the header announces, only for what comes: a client that
            // announces 64 KiB and sends nothing more holds a few bytes of the server's memory.
        }
        std::size_t take = std::min(kFrameHeaderBytes + length_ - pending_.size(), bytes.size());
        pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(take));
        bytes = bytes.subspan(take);
        if (pending_.size() == kFrameHeaderBytes + length_) {
            // The handler may not keep the span; the buffer is reused or released right after.
            bool goOn = onFrame(std::span<const std::uint8_t>(pending_).subspan(kFrameHeaderBytes));
            if (pending_.capacity() > kKeptBufferBytes) {
                std::vector<std::uint8_t>().swap(pending_);
            } else {
                pending_.clear();
            }
            if (!goOn) {
                break;
            }
        }
    }
    return error_;
}

const char* FrameErrorText(FrameDecoder::Error error) {
    switch (error) {
        case FrameDecoder::Error::None:
            return "no error";
        case FrameDecoder::Error::EmptyFrame:
            return "frame of length 0";
        case FrameDecoder::Error::FrameTooLarge:
            return "frame above 65536 bytes";
    }
    return "unknown frame error";
}

}  // namespace net::room
