/*
 * Draws uniform integers and floats from one Mersenne Twister, so both overloads advance the same
 * sequence.
 */
#include "engine/Random.h"

namespace engine {

Random::Random() : generator_(std::random_device{}()) {}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) {
        return minInclusive;
    }
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(generator_);
}

float Random::Range(float min, float max) {
    // Dividing by the largest possible draw lets unit reach exactly 1, which includes max.
    double unit = static_cast<double>(generator_() - std::mt19937::min()) /
                  static_cast<double>(std::mt19937::max() - std::mt19937::min());
    return static_cast<float>(min + (max - min) * unit);
}

}  // namespace engine
