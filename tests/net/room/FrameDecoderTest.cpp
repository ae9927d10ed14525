/*
 * Runs byte streams through FrameDecoder, where each frame is a four-byte length, highest byte
 * first, followed by that many payload bytes. Small helpers build the streams, and one feeds them
 * to a fresh decoder whole or in chunks, gathering the payloads, the last error and whether the
 * stream ended inside a frame. The same bytes are fed in several chunk sizes, because the result
 * must not depend on where the stream is cut.
 */
#include <gtest/gtest.h>

#include "net/room/FrameDecoder.h"
#include "net/room/Limits.h"

namespace {

using net::room::FrameDecoder;

// The casts keep the low eight bits of each shift, so a length of 258 becomes 0, 0, 1, 2.
std::vector<std::uint8_t> Header(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
            static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::vector<std::uint8_t> FrameOf(const std::vector<std::uint8_t>& payload) {
    // The length counts the payload alone, not its own four bytes: a payload of one byte gets 0,
    // 0, 0, 1 in front.
    auto bytes = Header(static_cast<std::uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

struct Fed {
    std::vector<std::vector<std::uint8_t>> frames;
    // Each chunk overwrites this, so an error in an earlier chunk shows here only if the decoder
    // returns it again for the later ones.
    FrameDecoder::Error error = FrameDecoder::Error::None;
    bool midFrame = false;
};

// Feeds the bytes in chunks of the given size (0: all at once).
Fed Feed(const std::vector<std::uint8_t>& bytes, std::size_t chunk = 0) {
    FrameDecoder decoder;
    Fed fed;
    auto onFrame = [&](std::span<const std::uint8_t> payload) {
        // The payload is copied, because the frames outlive the decoder, which is local to this
        // function.
        fed.frames.emplace_back(payload.begin(), payload.end());
        return true;
    };
    std::span<const std::uint8_t> rest(bytes);
    while (!rest.empty()) {
        // The last chunk may be shorter: ten bytes in chunks of 3 go as 3, 3, 3 and 1. Without the
        // minimum, first() would reach past the end.
        std::size_t take = chunk == 0 ? rest.size() : std::min(chunk, rest.size());
        fed.error = decoder.Feed(rest.first(take), onFrame);
        rest = rest.subspan(take);
    }
    fed.midFrame = decoder.MidFrame();
    return fed;
}

TEST(FrameDecoder, MalformedStreams) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        FrameDecoder::Error error;
        bool midFrame;
    };
    // Only the header is sent, so the length must be refused before any payload byte arrives.
    std::vector<std::uint8_t> overLimit = Header(net::room::kMaxFrameBytes + 1);
    std::vector<std::uint8_t> truncatedBody = Header(10);
    truncatedBody.insert(truncatedBody.end(), {1, 2, 3});
    const Case cases[] = {
        {"truncated header", {0, 0}, FrameDecoder::Error::None, true},
        {"truncated body", truncatedBody, FrameDecoder::Error::None, true},
        {"length 0", Header(0), FrameDecoder::Error::EmptyFrame, false},
        {"one above the limit", overLimit, FrameDecoder::Error::FrameTooLarge, false},
        {"2^32-1", Header(0xFFFFFFFFu), FrameDecoder::Error::FrameTooLarge, false},
    };
    for (const auto& c : cases) {
        // Chunks of one byte split the header too, so the length has to be pieced together over
        // four calls.
        for (std::size_t chunk : {std::size_t{0}, std::size_t{1}}) {
            Fed fed = Feed(c.bytes, chunk);
            EXPECT_TRUE(fed.frames.empty()) << c.what;
            EXPECT_EQ(fed.error, c.error) << c.what << " in chunks of " << chunk;
            // After an error midFrame is not compared, so its value in those rows of the table has
            // no effect.
            if (c.error == FrameDecoder::Error::None) {
                EXPECT_EQ(fed.midFrame, c.midFrame) << c.what;
            }
        }
    }
}

TEST(FrameDecoder, FramesSurviveAnyCutOfTheStream) {
    // Exactly at the limit, which must still pass; the table above refuses one byte more.
    std::vector<std::uint8_t> large(net::room::kMaxFrameBytes);
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::vector<std::vector<std::uint8_t>> payloads = {{0x91, 0x01}, large, {0x90}, {1, 2, 3, 4, 5}};
    std::vector<std::uint8_t> stream;
    for (const auto& payload : payloads) {
        auto frame = FrameOf(payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // Chunks of 3 are shorter than a header, while 0 puts all four frames into one call.
    for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
        Fed fed = Feed(stream, chunk);
        EXPECT_EQ(fed.error, FrameDecoder::Error::None);
        EXPECT_EQ(fed.frames, payloads) << "chunks of " << chunk;
        EXPECT_FALSE(fed.midFrame);
    }
}

// A header that announces the largest frame takes no memory for it until the bytes come.
TEST(FrameDecoder, AnAnnouncedFrameHoldsOnlyWhatCame) {
    FrameDecoder decoder;
    auto bytes = Header(static_cast<std::uint32_t>(net::room::kMaxFrameBytes));
    // With the header this makes 104 bytes, so the decoder may hold at most 208, however much was
    // announced.
    bytes.resize(bytes.size() + 100, 0x90);
    decoder.Feed(bytes, [](std::span<const std::uint8_t>) { return true; });
    EXPECT_TRUE(decoder.MidFrame());
    EXPECT_LE(decoder.HeldBytes(), 2 * bytes.size());
}

TEST(FrameDecoder, AnErrorStopsTheStreamForGood) {
    auto bytes = FrameOf({0x90});
    auto bad = Header(0);
    bytes.insert(bytes.end(), bad.begin(), bad.end());
    auto after = FrameOf({0x90});
    bytes.insert(bytes.end(), after.begin(), after.end());
    // All goes in one call: the frame before the zero length is still delivered, the one after it
    // is not.
    Fed fed = Feed(bytes);
    EXPECT_EQ(fed.frames.size(), 1u);
    EXPECT_EQ(fed.error, FrameDecoder::Error::EmptyFrame);
}

}  // namespace
