#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace sdk::database {

// Push keys: 20 characters, 8 of time (milliseconds) and 12 random, from an alphabet in ASCII order, so
// keys sort by creation time as text. Two keys made in one millisecond by one generator differ by one in
// the random part, so a generator's keys always increase; the 72 random bits keep keys from different
// clients apart. A clock that steps back is treated as standing still.
class PushKeyGenerator {
public:
    static constexpr const char* kAlphabet =
        "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    static constexpr int kLength = 20;

    std::string Next();
    // The same, at a given time: for tests of ordering and same-millisecond keys.
    std::string NextAt(std::int64_t unixMillis);

private:
    std::mutex mutex_;
    std::int64_t lastTime_ = -1;
    std::array<int, 12> lastRandom_{};
};

}  // namespace sdk::database
