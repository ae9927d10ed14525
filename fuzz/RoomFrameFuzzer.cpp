// libFuzzer target: the room protocol's frame decoder and message decoders, on any bytes cut any way.
// Whatever decodes must encode again to a payload that decodes the same way; so must a room process's
// entry in the fleet's shared state, which another process wrote.
#include <cstdio>
#include <cstdlib>

#include "net/room/Fleet.h"
#include "net/room/FrameDecoder.h"
#include "net/room/Protocol.h"

namespace {

template <class Message, class Decode>
void CheckRoundTrip(std::span<const std::uint8_t> payload, Decode decode) {
    auto decoded = decode(payload);
    if (!decoded.message) {
        if (decoded.error.text.empty()) {
            std::fprintf(stderr, "a refusal without a reason\n");
            std::abort();
        }
        return;
    }
    auto frame = net::room::Encode(*decoded.message);
    auto again = decode(std::span(*frame).subspan(4));
    if (!again.message || again.message->index() != decoded.message->index()) {
        std::fprintf(stderr, "a decoded message does not survive encoding: %s\n", again.error.text.c_str());
        std::abort();
    }
    auto frameAgain = net::room::Encode(*again.message);
    if (*frameAgain != *frame) {
        std::fprintf(stderr, "encoding is not stable\n");
        std::abort();
    }
}

void CheckFleetEntry(std::span<const std::uint8_t> payload) {
    auto process = net::room::DecodeFleetProcess(payload);
    if (!process) {
        return;
    }
    auto bytes = net::room::EncodeFleetProcess(*process);
    auto again = net::room::DecodeFleetProcess(bytes);
    if (!again || net::room::EncodeFleetProcess(*again) != bytes) {
        std::fprintf(stderr, "a fleet entry does not survive encoding\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte says how the stream is cut into reads.
    std::size_t chunk = data[0] == 0 ? size : data[0];
    std::span<const std::uint8_t> stream(data + 1, size - 1);
    net::room::FrameDecoder decoder;
    auto onFrame = [](std::span<const std::uint8_t> payload) {
        CheckRoundTrip<net::room::ClientMessage>(payload, net::room::DecodeClientMessage);
        CheckRoundTrip<net::room::ServerMessage>(payload, net::room::DecodeServerMessage);
        CheckFleetEntry(payload);
        return true;
    };
    while (!stream.empty()) {
        std::size_t take = std::min(chunk, stream.size());
        if (decoder.Feed(stream.first(take), onFrame) != net::room::FrameDecoder::Error::None) {
            break;
        }
        stream = stream.subspan(take);
    }
    return 0;
}
