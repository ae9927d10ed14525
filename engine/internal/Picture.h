#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Surface;

namespace engine::internal {

// Pixels ready to be copied one to one onto a software renderer's 32-bit target (0xAARRGGBB words, the
// alpha byte ignored by the target), with each row's runs of opaque and of partly transparent pixels: a
// copy skips clear pixels, moves opaque runs whole and blends only the rest. Blending is SDL's own for the
// kind of copy the picture stands for, so a picture drawn here looks as SDL would have drawn it.
class Picture {
public:
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
    };

    enum class Blending {
        Sprite,  // an RGBA texture: d + (s - d) * a / 256
        Text,    // an ARGB texture: s * a / 256 + d * (255 - a) / 256
        Tinted,  // colour- or alpha-modulated, or scaled to the nearest pixel: s * a / 255 + d * (255 - a) /
                 // 255
    };

    // `pixels`: width x height 0xAARRGGBB words, row after row, alpha not premultiplied.
    // `smooth`: scaled with linear filtering, else to the nearest pixel (as the SDL texture it stands for).
    Picture(int width, int height, std::vector<std::uint32_t> pixels, Blending blending = Blending::Sprite,
            bool smooth = true);

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Every pixel fully opaque: drawn over the whole target it hides everything below.
    bool Opaque() const { return opaque_; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }
    Blending GetBlending() const { return blending_; }
    bool Smooth() const { return smooth_; }
    std::size_t Bytes() const;

    // Whether `target` is one pictures are drawn straight into: 32-bit words laid out 0x00RRGGBB, its
    // pixels at hand without a lock.
    static bool CanDrawOnto(const SDL_Surface* target);

    // Draws onto `target` (rows `pitch` bytes apart) with the picture's top-left corner at (x, y), touching
    // only the pixels inside `clip`, which must lie inside the target.
    void DrawOnto(std::uint32_t* target, int pitch, int x, int y, const Area& clip) const;

private:
    struct Run {
        std::int32_t start;
        std::int32_t length;
        bool opaque;
    };
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> rowRuns_;  // row y's runs are runs_[rowRuns_[y], rowRuns_[y + 1])
    bool opaque_ = true;
    Blending blending_;
    bool smooth_;
};

}  // namespace engine::internal
