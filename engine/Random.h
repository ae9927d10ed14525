#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The engine's uniform random numbers, one generator per App. Seeded from the system at start; tests call
// Seed for a repeatable run.
class Random {
public:
    Random();
    void Seed(std::uint32_t seed) { generator_.seed(seed); }

    // A whole number from `minInclusive` up to but not including `maxExclusive`; `minInclusive` when the
    // range is empty.
    int Range(int minInclusive, int maxExclusive);
    // A float from `min` to `max`, both included.
    float Range(float min, float max);
    // From 0 to 1, both included.
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937 generator_;
};

}  // namespace engine
