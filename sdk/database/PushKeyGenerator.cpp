#include "sdk/database/PushKeyGenerator.h"

#include <sodium.h>

#include <chrono>

namespace sdk::database {

std::string PushKeyGenerator::Next() {
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    return NextAt(now);
}

std::string PushKeyGenerator::NextAt(std::int64_t unixMillis) {
    std::lock_guard lock(mutex_);
    if (unixMillis <= lastTime_) {
        unixMillis = lastTime_;
        // Same millisecond: add one to the random part (base 64, carrying leftwards).
        int i = 11;
        while (i >= 0 && lastRandom_[i] == 63) {
            lastRandom_[i] = 0;
            --i;
        }
        if (i >= 0) {
            ++lastRandom_[i];
        } else {
            // All 72 bits ran over within one millisecond: move on to the next one.
            ++unixMillis;
        }
    } else {
        if (sodium_init() < 0) {
            // Without an entropy source keys stay ordered and unique for this client only.
            lastRandom_.fill(0);
        } else {
            for (auto& digit : lastRandom_) {
                digit = static_cast<int>(randombytes_uniform(64));
            }
        }
    }
    lastTime_ = unixMillis;
    std::string key(kLength, '-');
    std::int64_t time = unixMillis;
    for (int i = 7; i >= 0; --i) {
        key[i] = kAlphabet[time % 64];
        time /= 64;
    }
    for (int i = 0; i < 12; ++i) {
        key[8 + i] = kAlphabet[lastRandom_[i]];
    }
    return key;
}

}  // namespace sdk::database
