/*
 * Checks a limiter that lets a few lines per address and kind through in each time window and
 * counts the rest. The count comes out as a note in one of three ways: with the next line let
 * through after the window, from Expire once the window has ended, or from Flush at once. The
 * tests pass the time in themselves, so nothing waits, and each expected count is the lines sent
 * less those written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "net/room/LogLimiter.h"

namespace net::room {
namespace {

using namespace std::chrono_literals;

// A fixed moment: the tests move through the windows by adding to it and never read the clock.
const LogLimiter::Clock::time_point kStart = LogLimiter::Clock::time_point{} + 1h;

// The default of 64 keys is far more than the tests that use it need, so only the test that passes
// 4 reaches the bound.
LogLimiter::Options Small(std::size_t maxKeys = 64) {
    return {.linesPerWindow = 3, .window = 10s, .maxKeys = maxKeys};
}

// Lets lines about one key through, counts what was written, and gathers the notes.
struct LineRun {
    // A reference, so the test can call Expire or Flush on the same limiter after the run.
    LogLimiter& limiter;
    std::vector<std::string> notes;
    int written = 0;

    void Lines(int count, std::string_view address, std::string_view kind, LogLimiter::Clock::time_point at) {
        for (int i = 0; i < count; ++i) {
            auto decision = limiter.Check(address, kind, at);
            notes.insert(notes.end(), decision.notes.begin(), decision.notes.end());
            written += decision.write ? 1 : 0;
        }
    }
};

TEST(LogLimiterTest, HoldsBackPastTheLimitAndTellsWithTheNextLineLetThrough) {
    LogLimiter limiter(Small());
    LineRun run{limiter};
    // Three lines are written and 97 held back, but no note comes while the window is still
    // running.
    run.Lines(100, "127.0.0.1:4000", "refused frame", kStart);
    EXPECT_EQ(run.written, 3);
    EXPECT_TRUE(run.notes.empty());

    run.Lines(1, "127.0.0.1:4000", "refused frame", kStart + 9s);
    EXPECT_EQ(run.written, 3) << "the window has not ended";

    // A window of 10 s has ended at exactly 10 s. This line is written and brings the note for the
    // 97 lines and the one at 9 s, 98 in all.
    run.Lines(1, "127.0.0.1:4000", "refused frame", kStart + 10s);
    EXPECT_EQ(run.written, 4);
    EXPECT_EQ(run.notes,
              std::vector<std::string>{"refused frame: 98 similar lines from 127.0.0.1:4000 held back"});
}

TEST(LogLimiterTest, AddressesAndKindsAreCountedApart) {
    LogLimiter limiter(Small());
    LineRun run{limiter};
    run.Lines(10, "127.0.0.1:4000", "refused frame", kStart);
    run.Lines(10, "127.0.0.1:4001", "refused frame", kStart);
    run.Lines(10, "127.0.0.1:4000", "bad name", kStart);
    // Three pairs of address and kind with three lines each. Counting by address alone, or by kind
    // alone, would give 6.
    EXPECT_EQ(run.written, 9);
}

TEST(LogLimiterTest, ExpireTellsEndedWindowsThatHeldLinesBackAndForgetsThem) {
    LogLimiter limiter(Small());
    LineRun run{limiter};
    // With three lines allowed, the first address has 2 held back, the second none, and the third
    // 1 in a window that starts 5 s later.
    run.Lines(5, "127.0.0.1:4000", "refused frame", kStart);
    run.Lines(2, "127.0.0.1:4001", "refused frame", kStart);
    run.Lines(4, "127.0.0.1:4002", "refused frame", kStart + 5s);

    EXPECT_TRUE(limiter.Expire(kStart + 9s).empty());
    EXPECT_EQ(limiter.Expire(kStart + 10s),
              std::vector<std::string>{"refused frame: 2 similar lines from 127.0.0.1:4000 held back"});
    // The second address was dropped without a note, as it had nothing held back; only the third,
    // whose window runs until 15 s, is left.
    EXPECT_EQ(limiter.TrackedKeys(), 1u);
    EXPECT_EQ(limiter.Expire(kStart + 15s),
              std::vector<std::string>{"refused frame: 1 similar lines from 127.0.0.1:4002 held back"});
    EXPECT_EQ(limiter.TrackedKeys(), 0u);
}

TEST(LogLimiterTest, FlushTellsEveryKeyThatHeldLinesBackWithinItsWindow) {
    LogLimiter limiter(Small());
    LineRun run{limiter};
    run.Lines(7, "127.0.0.1:4000", "refused frame", kStart);
    run.Lines(1, "127.0.0.1:4001", "refused frame", kStart);
    // Flush takes no time and does not wait for the window: 7 lines less 3 written leaves 4. The
    // address with nothing held back is forgotten without a note.
    EXPECT_EQ(limiter.Flush(),
              std::vector<std::string>{"refused frame: 4 similar lines from 127.0.0.1:4000 held back"});
    EXPECT_EQ(limiter.TrackedKeys(), 0u);
}

TEST(LogLimiterTest, ManyAddressesStayWithinTheKeyBoundAndShareOneLimit) {
    LogLimiter limiter(Small(/*maxKeys=*/4));
    LineRun run{limiter};
    // Of 2000 lines, the first four addresses write both of theirs. The other 996 addresses share
    // one count for their 1992 lines: 3 are written and 1989 held back.
    for (int port = 0; port < 1000; ++port) {
        run.Lines(2, "127.0.0.1:" + std::to_string(port), "refused frame", kStart);
    }
    // The four addresses and the shared count make five keys.
    EXPECT_LE(limiter.TrackedKeys(), 5u);
    EXPECT_EQ(run.written, 4 * 2 + 3) << "four tracked addresses, then three lines for all the others";

    auto notes = limiter.Expire(kStart + 10s);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "refused frame: 1989 similar lines from other addresses held back");
    EXPECT_EQ(limiter.TrackedKeys(), 0u);
}

TEST(LogLimiterTest, NotesCannotBreakTheLine) {
    LogLimiter limiter(Small());
    LineRun run{limiter};
    // The fourth line is held back, so the address ends up in a note, where its line break must
    // appear as an escape.
    run.Lines(4, "evil\nINFO fake", "refused frame", kStart);
    EXPECT_EQ(limiter.Expire(kStart + 10s),
              std::vector<std::string>{"refused frame: 1 similar lines from evil\\x0aINFO fake held back"});
}

TEST(LogLimiterTest, ThreadsSharingOneKeyWriteOnlyTheLimit) {
    LogLimiter limiter(Small());
    std::atomic<int> written = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                // All threads pass the same time, so the window cannot end during the run and the
                // limit applies once to all 4000 lines.
                written += limiter.Check("127.0.0.1:4000", "refused frame", kStart).write ? 1 : 0;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(written.load(), 3);
    // 3 written and 3997 held back add up to 4000, so no line was lost between the threads.
    EXPECT_EQ(limiter.Expire(kStart + 10s),
              std::vector<std::string>{"refused frame: 3997 similar lines from 127.0.0.1:4000 held back"});
}

}  // namespace
}  // namespace net::room
