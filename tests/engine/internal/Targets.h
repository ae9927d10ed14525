#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace tallyra::test {

// A target of the software renderer's own layout (0x00RRGGBB), filled with a pattern for copies to be
// blended over: red rising `redStep` a pixel along x, green `greenStep` along y, blue constant.
inline SDL_Surface* PatternedTarget(int width, int height, int redStep, int greenStep, std::uint32_t blue) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    auto* pixels = static_cast<std::uint32_t*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[y * (surface->pitch / 4) + x] =
                std::uint32_t((x * redStep) & 0xFF) << 16 | std::uint32_t((y * greenStep) & 0xFF) << 8 | blue;
        }
    }
    return surface;
}

// Two drawings over the same pattern, compared: the largest difference of a colour channel between
// them, and how many pixels the expected one changed from the pattern.
struct Difference {
    int worst = 0;
    int changed = 0;
};

inline Difference Compare(const SDL_Surface* expected, const SDL_Surface* actual,
                          const SDL_Surface* pattern) {
    Difference difference;
    const int count = expected->w * expected->h;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t want = static_cast<const std::uint32_t*>(expected->pixels)[i] & 0xFFFFFF;
        const std::uint32_t got = static_cast<const std::uint32_t*>(actual->pixels)[i] & 0xFFFFFF;
        const std::uint32_t under = static_cast<const std::uint32_t*>(pattern->pixels)[i] & 0xFFFFFF;
        difference.changed += want != under ? 1 : 0;
        for (int shift : {0, 8, 16}) {
            difference.worst = std::max(difference.worst,
                                        std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)));
        }
    }
    return difference;
}

}  // namespace tallyra::test
