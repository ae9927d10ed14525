/*
 * Checks that posted callbacks sit in the queue until RunPending, which runs them in posting order
 * and leaves work added by a running callback for the following call.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/MainThreadQueue.h"

namespace {

TEST(MainThreadQueue, RunsPostedWorkInOrderOnTheCallingThread) {
    engine::MainThreadQueue queue;
    std::vector<int> order;
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i) {
            queue.Post([&order, i] { order.push_back(i); });
        }
    });
    // Joined first, so the two threads cannot touch the queue or vector together.
    producer.join();
    EXPECT_TRUE(order.empty());
    queue.RunPending();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(queue.Empty());
}

TEST(MainThreadQueue, WorkPostedWhileRunningWaitsForTheNextRound) {
    engine::MainThreadQueue queue;
    int runs = 0;
    queue.Post([&] {
        ++runs;
        queue.Post([&] { ++runs; });
    });
    queue.RunPending();
    EXPECT_EQ(runs, 1);
    queue.RunPending();
    EXPECT_EQ(runs, 2);
}

}  // namespace
