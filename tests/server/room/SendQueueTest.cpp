// The send queue of one room connection: whatever pieces the socket takes, the bytes leave whole and in
// order.
#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "server/room/SendQueue.h"

namespace {

using net::room::Frame;
using server::room::SendQueue;

Frame FrameOf(std::size_t size, std::uint8_t first) {
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(size);
    std::iota(bytes->begin(), bytes->end(), first);
    return bytes;
}

// Plays a socket that takes at most `takes[i]` bytes on write i (cycling), over buffers of at most `slots`
// frames, and returns the byte stream it received.
std::vector<std::uint8_t> Drain(SendQueue& queue, const std::vector<std::size_t>& takes, std::size_t slots) {
    std::vector<std::uint8_t> received;
    std::array<asio::const_buffer, 8> buffers;
    for (std::size_t write = 0; !queue.Empty(); ++write) {
        std::size_t count = queue.Gather(std::span(buffers.data(), slots));
        std::size_t room = takes[write % takes.size()];
        std::size_t taken = 0;
        for (std::size_t i = 0; i < count && taken < room; ++i) {
            const auto* data = static_cast<const std::uint8_t*>(buffers[i].data());
            std::size_t part = std::min(buffers[i].size(), room - taken);
            received.insert(received.end(), data, data + part);
            taken += part;
        }
        std::size_t before = queue.Bytes();
        queue.Written(taken);
        EXPECT_EQ(queue.Bytes(), before - taken);
    }
    return received;
}

TEST(SendQueueTest, BytesLeaveWholeAndInOrderHoweverTheSocketTakesThem) {
    struct Case {
        const char* what;
        std::vector<std::size_t> takes;
        std::size_t slots;
    };
    const Case cases[] = {
        {"everything at once", {1000}, 8},
        {"one byte a write", {1}, 8},
        {"stops inside a frame and across frames", {3, 7, 2, 11}, 8},
        {"exactly a frame's end", {5}, 8},
        {"fewer buffer slots than frames", {1000}, 2},
        {"a piece of each frame, one slot", {4}, 1},
    };
    for (const auto& c : cases) {
        SendQueue queue;
        std::vector<std::uint8_t> sent;
        for (std::size_t size : {5, 12, 1, 9, 5}) {
            auto frame = FrameOf(size, static_cast<std::uint8_t>(sent.size()));
            sent.insert(sent.end(), frame->begin(), frame->end());
            queue.Push(frame);
        }
        EXPECT_EQ(queue.Bytes(), sent.size()) << c.what;
        EXPECT_EQ(Drain(queue, c.takes, c.slots), sent) << c.what;
        EXPECT_EQ(queue.Bytes(), 0U) << c.what;
    }
}

TEST(SendQueueTest, AFramePushedAfterAHalfWriteFollowsTheRestOfTheOldOne) {
    SendQueue queue;
    queue.Push(FrameOf(6, 0));
    std::array<asio::const_buffer, 4> buffers;
    ASSERT_EQ(queue.Gather(buffers), 1U);
    queue.Written(4);
    queue.Push(FrameOf(3, 6));
    ASSERT_EQ(queue.Gather(buffers), 2U);
    EXPECT_EQ(buffers[0].size(), 2U);
    EXPECT_EQ(*static_cast<const std::uint8_t*>(buffers[0].data()), 4);
    EXPECT_EQ(buffers[1].size(), 3U);
    EXPECT_EQ(queue.Bytes(), 5U);
}

}  // namespace
