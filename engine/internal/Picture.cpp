/*
 * Draws a picture onto 32-bit pixels while doing work only where something shows. The constructor
 * scans each row once and records its stretches of opaque and of partly transparent pixels,
 * leaving clear ones out. DrawOnto then clips those runs against the target area, copies the
 * opaque ones and blends the rest by the picture's one blending rule. Each rule exists as a scalar
 * function and, with SSE2, as a four-pixel version that must give the same values, because one run
 * may be finished by both.
 */
#include "engine/internal/Picture.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::internal {

namespace {

enum class Kind { Clear, Opaque, Partial };

// Only the two end values of alpha get special treatment: 1 to 254 all count as partial and are
// blended.
Kind KindOf(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    return alpha == 0 ? Kind::Clear : alpha == 0xFF ? Kind::Opaque : Kind::Partial;
}

// SDL's blend of one pixel with per-pixel alpha: both colour pairs of a word at once.
std::uint32_t Blend(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t alpha = source >> 24;
    std::uint32_t redBlue = target & 0xFF00FFu;
    // A negative difference borrows into higher bits, but the wrapped sum is right again once
    // masked. Blue 0 over blue 200 at alpha 128 adds -200 * 128 / 256 = -100 and gives 100. The
    // empty byte between red and blue keeps their products apart.
    redBlue = (redBlue + (((source & 0xFF00FFu) - redBlue) * alpha >> 8)) & 0xFF00FFu;
    std::uint32_t green = target & 0xFF00u;
    green = (green + (((source & 0xFF00u) - green) * alpha >> 8)) & 0xFF00u;
    const std::uint32_t targetAlpha = target >> 24;
    // The exclusive or is 255 - alpha. Alpha 128 over 255 gives 128 + (255 * 127 >> 8) = 254, so
    // an opaque target does not keep a full alpha byte.
    const std::uint32_t outAlpha = alpha + (targetAlpha * (alpha ^ 0xFFu) >> 8);
    return redBlue | green | (outAlpha << 24);
}

// SDL's blend of an ARGB texture's pixel.
std::uint32_t BlendText(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t alpha = source >> 24;
    const std::uint32_t keep = 255 - alpha;
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        // The two products are rounded down separately, so white over white at alpha 128 gives 127
        // + 126 = 253. Adding before the shift would give other values.
        out |= ((((source >> shift) & 0xFF) * alpha >> 8) + (((target >> shift) & 0xFF) * keep >> 8))
               << shift;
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
        // Dividing by 255 rather than 256 lets white over white at alpha 128 stay white: 128 + 127
        // = 255.
        const std::uint32_t s = ((source >> shift) & 0xFF) * alpha / 255;
        const std::uint32_t d = (target >> shift) & 0xFF;
        out |= (s + keep * d / 255) << shift;
    }
    const std::uint32_t targetAlpha = target >> 24;
    return out | ((alpha + keep * targetAlpha / 255) << 24);
}

#if defined(__SSE2__)
// The three blends above, four pixels at a time in 16-bit lanes (B, G, R, A per pixel), to the same values.
// Each lane's products stay below 65536: s * a + d * (256 - a) <= 255 * 256.
__m128i AlphaLanes(__m128i wide) {
    // Copies lane 3 of each pixel, its alpha, over that pixel's four lanes; the low shuffle serves
    // the first pixel and the high one the second.
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Divides by 255, rounding down, without a division. It is exact for the products used here, which
// reach at most 255 * 255: 254 gives 255 >> 8 = 0, 255 gives 256 >> 8 = 1, and 65025 gives 65280
// >> 8 = 255.
__m128i Divide255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Blends two pixels widened to 16-bit lanes. The alpha lane follows another formula than the
// colours, so its source factor is swapped for the rule's divisor, which leaves the source alpha
// whole after the division.
template <Picture::Blending kBlending>
__m128i BlendLanes(__m128i source, __m128i target) {
    const __m128i alpha = AlphaLanes(source);
    const __m128i alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    if constexpr (kBlending == Picture::Blending::Sprite) {
        // (s * a + d * (256 - a)) / 256; the alpha lane a + d * (255 - a) / 256.
        const __m128i sourceFactor =
            _mm_or_si128(_mm_andnot_si128(alphaLane, alpha), _mm_and_si128(alphaLane, _mm_set1_epi16(256)));
        // Colour lanes get 256 - a and the alpha lane 255 - a, as in Blend.
        const __m128i targetFactor = _mm_add_epi16(keep, _mm_andnot_si128(alphaLane, _mm_set1_epi16(1)));
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(source, sourceFactor), _mm_mullo_epi16(target, targetFactor)), 8);
    } else if constexpr (kBlending == Picture::Blending::Text) {
        // s * a / 256 + d * (255 - a) / 256; the alpha lane a + d * (255 - a) / 256.
        const __m128i sourceFactor =
            _mm_or_si128(_mm_andnot_si128(alphaLane, alpha), _mm_and_si128(alphaLane, _mm_set1_epi16(256)));
        // Each product is shifted before the sum, to lose the same fractions as BlendText.
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(source, sourceFactor), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(target, keep), 8));
    } else {
        // s * a / 255 + d * (255 - a) / 255; the alpha lane a + d * (255 - a) / 255.
        const __m128i sourceFactor =
            _mm_or_si128(_mm_andnot_si128(alphaLane, alpha), _mm_and_si128(alphaLane, _mm_set1_epi16(255)));
        return _mm_add_epi16(Divide255(_mm_mullo_epi16(source, sourceFactor)),
                             Divide255(_mm_mullo_epi16(target, keep)));
    }
}

// Blends `count` pixels four at a time; returns how many it did.
template <Picture::Blending kBlending>
int BlendFours(const std::uint32_t* in, std::uint32_t* out, int count) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    // Stops at the last whole group, so 7 pixels return 4. Loads and stores are the unaligned kind
    // because a run can start at any pixel.
    for (; i + 4 <= count; i += 4) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i low =
            BlendLanes<kBlending>(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(target, zero));
        const __m128i high =
            BlendLanes<kBlending>(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(target, zero));
        // The lanes hold at most 255 by now, so the saturating pack changes no value.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    return i;
}
#else
// Without SSE2 nothing is done here, and BlendRun's scalar loop takes the whole run.
template <Picture::Blending kBlending>
int BlendFours(const std::uint32_t*, std::uint32_t*, int) {
    return 0;
}
#endif

// Starts the scalar loop where BlendFours stopped: a run of 7 is 4 pixels at once and 3 singly.
// The rule is a template argument, so no pixel pays for choosing it.
template <Picture::Blending kBlending>
void BlendRun(const std::uint32_t* in, std::uint32_t* out, int count) {
    for (int i = BlendFours<kBlending>(in, out, count); i < count; ++i) {
        if constexpr (kBlending == Picture::Blending::Sprite) {
            out[i] = Blend(in[i], out[i]);
        } else if constexpr (kBlending == Picture::Blending::Text) {
            out[i] = BlendText(in[i], out[i]);
        } else {
            out[i] = BlendTinted(in[i], out[i]);
        }
    }
}

}  // namespace

Picture::Picture(int width, int height, std::vector<std::uint32_t> pixels, Blending blending, bool smooth)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(std::move(pixels)),
      blending_(blending),
      smooth_(smooth) {
    // Makes the vector match the size whatever was passed: missing pixels become 0, which is
    // clear, and surplus ones are dropped. The row arithmetic below and in DrawOnto relies on it.
    pixels_.resize(std::size_t(width_) * std::size_t(height_));
    rowRuns_.reserve(std::size_t(height_) + 1);
    for (int y = 0; y < height_; ++y) {
        rowRuns_.push_back(std::uint32_t(runs_.size()));
        const std::uint32_t* row = pixels_.data() + std::size_t(y) * std::size_t(width_);
        int x = 0;
        // Alphas 0, 0, 255, 255, 128 in a row yield the runs {2, 2, opaque} and {4, 1, partial};
        // the clear stretch leaves no run.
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
    // The closing entry gives the last row an end, so DrawOnto can read entry y + 1 for every row.
    rowRuns_.push_back(std::uint32_t(runs_.size()));
    // A picture without pixels hides nothing, so it must not count as opaque.
    opaque_ = opaque_ && width_ > 0 && height_ > 0;
}

// Nothing changes the vectors' sizes after construction, so PictureCache can add this figure on
// keeping a picture and subtract the same one on dropping it.
std::size_t Picture::Bytes() const {
    return pixels_.size() * sizeof(std::uint32_t) + runs_.size() * sizeof(Run) +
           rowRuns_.size() * sizeof(std::uint32_t) + sizeof(Picture);
}

bool Picture::CanDrawOnto(const SDL_Surface* target) {
    return target != nullptr && target->pixels != nullptr && target->format->BytesPerPixel == 4 &&
           target->format->Rmask == 0xFF0000u && target->format->Gmask == 0xFF00u &&
           target->format->Bmask == 0xFFu && !SDL_MUSTLOCK(target);
}

// The position may be negative or past the clip; the overlap is worked out first. A picture 10
// wide at x = -3, clipped to 0..100, draws columns 0 to 6.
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
        // The pitch is in bytes, so the row is found through a byte pointer before going back to
        // words.
        auto* out = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target) +
                                                     std::ptrdiff_t(row) * pitch);
        for (std::uint32_t r = rowRuns_[std::size_t(sourceRow)]; r < rowRuns_[std::size_t(sourceRow) + 1];
             ++r) {
            const Run& run = runs_[r];
            // With x = -3, a run starting at 2 with length 4 spans -1 to 3 on the target and is
            // cut to 0 to 3; reading then starts at source pixel 0 - (-3) = 3.
            const int from = std::max(x + run.start, left);
            const int to = std::min(x + run.start + run.length, right);
            if (from >= to) {
                continue;
            }
            const std::uint32_t* in = source + (from - x);
            // Copying also keeps the colour exact: the Sprite formula at alpha 255 would turn 255
            // over 0 into 254.
            if (run.opaque) {
                std::memcpy(out + from, in, std::size_t(to - from) * sizeof(std::uint32_t));
                continue;
            }
            switch (blending_) {
                case Blending::Sprite:
                    BlendRun<Blending::Sprite>(in, out + from, to - from);
                    break;
                case Blending::Text:
                    BlendRun<Blending::Text>(in, out + from, to - from);
                    break;
                case Blending::Tinted:
                    BlendRun<Blending::Tinted>(in, out + from, to - from);
                    break;
            }
        }
    }
}

}  // namespace engine::internal
