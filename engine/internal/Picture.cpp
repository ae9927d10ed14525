#include "engine/internal/Picture.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace engine::internal {

namespace {

enum class Kind { Clear, Opaque, Partial };

Kind KindOf(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    return alpha == 0 ? Kind::Clear : alpha == 0xFF ? Kind::Opaque : Kind::Partial;
}

// SDL's blend of one pixel with per-pixel alpha: both colour pairs of a word at once.
std::uint32_t Blend(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t alpha = source >> 24;
    std::uint32_t redBlue = target & 0xFF00FFu;
    redBlue = (redBlue + (((source & 0xFF00FFu) - redBlue) * alpha >> 8)) & 0xFF00FFu;
    std::uint32_t green = target & 0xFF00u;
    green = (green + (((source & 0xFF00u) - green) * alpha >> 8)) & 0xFF00u;
    const std::uint32_t targetAlpha = target >> 24;
    const std::uint32_t outAlpha = alpha + (targetAlpha * (alpha ^ 0xFFu) >> 8);
    return redBlue | green | (outAlpha << 24);
}

// SDL's blend of an ARGB texture's pixel.
std::uint32_t BlendText(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t alpha = source >> 24;
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        out |= ((((source >> shift) & 0xFF) * alpha >> 8) + (((target >> shift) & 0xFF) * keep >> 8)) << shift;
    }
    const std::uint32_t targetAlpha = target >> 24;
    return out | ((alpha + (targetAlpha * keep >> 8)) << 24);
}

// SDL's blend of a colour- or alpha-modulated copy, after the modulation.
std::uint32_t BlendTinted(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t alpha = source >> 24;
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const std::uint32_t s = ((source >> shift) & 0xFF) * alpha / 255;
        const std::uint32_t d = (target >> shift) & 0xFF;
        out |= (s + keep * d / 255) << shift;
    }
    const std::uint32_t targetAlpha = target >> 24;
    return out | ((alpha + keep * targetAlpha / 255) << 24);
}

}  // namespace

Picture::Picture(int width, int height, std::vector<std::uint32_t> pixels, Blending blending, bool smooth)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(std::move(pixels)),
      blending_(blending),
      smooth_(smooth) {
    pixels_.resize(std::size_t(width_) * std::size_t(height_));
    rowRuns_.reserve(std::size_t(height_) + 1);
    for (int y = 0; y < height_; ++y) {
        rowRuns_.push_back(std::uint32_t(runs_.size()));
        const std::uint32_t* row = pixels_.data() + std::size_t(y) * std::size_t(width_);
        int x = 0;
        while (x < width_) {
            const Kind kind = KindOf(row[x]);
            int end = x + 1;
            while (end < width_ && KindOf(row[end]) == kind) {
                ++end;
            }
            if (kind != Kind::Clear) {
                runs_.push_back({x, end - x, kind == Kind::Opaque});
            }
            opaque_ = opaque_ && kind == Kind::Opaque;
            x = end;
        }
    }
    rowRuns_.push_back(std::uint32_t(runs_.size()));
    opaque_ = opaque_ && width_ > 0 && height_ > 0;
}

std::size_t Picture::Bytes() const {
    return pixels_.size() * sizeof(std::uint32_t) + runs_.size() * sizeof(Run) +
           rowRuns_.size() * sizeof(std::uint32_t) + sizeof(Picture);
}

void Picture::DrawOnto(std::uint32_t* target, int pitch, int x, int y, const Area& clip) const {
    const int top = std::max(y, clip.y);
    const int bottom = std::min(y + height_, clip.y + clip.height);
    const int left = std::max(x, clip.x);
    const int right = std::min(x + width_, clip.x + clip.width);
    if (top >= bottom || left >= right) {
        return;
    }
    for (int row = top; row < bottom; ++row) {
        const int sourceRow = row - y;
        const std::uint32_t* source = pixels_.data() + std::size_t(sourceRow) * std::size_t(width_);
        auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target) +
                                                     std::ptrdiff_t(row) * pitch);
        for (std::uint32_t r = rowRuns_[std::size_t(sourceRow)]; r < rowRuns_[std::size_t(sourceRow) + 1]; ++r) {
            const Run& run = runs_[r];
            const int from = std::max(x + run.start, left);
            const int to = std::min(x + run.start + run.length, right);
            if (from >= to) {
                continue;
            }
            const std::uint32_t* in = source + (from - x);
            if (run.opaque) {
                std::memcpy(out + from, in, std::size_t(to - from) * sizeof(std::uint32_t));
                continue;
            }
            if (blending_ == Blending::Text) {
                for (int i = 0; i < to - from; ++i) {
                    out[from + i] = BlendText(in[i], out[from + i]);
                }
                continue;
            }
            if (blending_ == Blending::Tinted) {
                for (int i = 0; i < to - from; ++i) {
                    out[from + i] = BlendTinted(in[i], out[from + i]);
                }
                continue;
            }
            for (int i = 0; i < to - from; ++i) {
                out[from + i] = Blend(in[i], out[from + i]);
            }
        }
    }
}

}  // namespace engine::internal
