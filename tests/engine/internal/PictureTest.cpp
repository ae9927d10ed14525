/*
 * Compares, pixel by pixel, a Picture drawn directly into a surface with the same copy made by
 * SDL's software renderer. Each case builds one set of source pixels and sends it down both paths:
 * as an SDL texture with blend, scale, tint and clip settings, and as a Picture that PictureCache
 * sizes and tints before DrawOnto blends it. Both start from the same patterned backdrop, and no
 * channel may differ at all. A separate test covers when a picture counts as opaque.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/internal/Picture.h"
#include "engine/internal/PictureCache.h"
#include "tests/engine/internal/Targets.h"

namespace {

using engine::internal::Picture;

// Side of the square target. Some cases reach past it on purpose, so clipping at the target's edge
// is covered too.
constexpr int kTarget = 128;

// Source pixels with clear, opaque and partly transparent runs, in varied colours (0xAARRGGBB).
std::vector<std::uint32_t> Source(int width, int height) {
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Cells 5 pixels wide and 3 high step through four bands: 0 is clear, 1 is opaque, 2
            // and 3 are partly transparent. Pixel (5, 0) is in band 1, and (5, 3) in band 2.
            const std::uint32_t band = std::uint32_t((x / 5 + y / 3) % 4);
            // The partial alphas run from 17 to 17 + 23 * 9 = 224, so they never coincide with the
            // clear or opaque bands.
            const std::uint32_t alpha = band == 0   ? 0
                                        : band == 1 ? 0xFF
                                                    : std::uint32_t(17 + 23 * ((x + 2 * y) % 10));
            const std::uint32_t r = std::uint32_t(x * 37 + y * 11) & 0xFF;
            const std::uint32_t g = std::uint32_t(x * 5 + y * 53) & 0xFF;
            // This goes below zero in wide pictures. At x = 99, y = 0 it is -97, which the
            // unsigned conversion and the mask turn into 159.
            const std::uint32_t b = std::uint32_t(200 - x * 3 + y) & 0xFF;
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                (alpha << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return pixels;
}

// The pattern the copy is blended over.
SDL_Surface* Backdrop() {
    return tallyra::test::PatternedTarget(kTarget, kTarget, 7, 5, 0x40);
}

// One copy to make both ways. SDL gets the fractional rectangle as it is, while the direct path
// cuts position and size to whole pixels, so fractional cases also check that this matches SDL's
// own rounding.
struct CopyCase {
    const char* name;
    Picture::Blending kind;  // Sprite: an RGBA texture; Text: an ARGB one
    bool smooth;             // scaled with linear filtering, else to the nearest pixel
    int width, height;       // the source picture
    SDL_FRect drawn;         // where it is drawn
    std::uint32_t tint;      // 0xRRGGBBAA
    SDL_Rect clip;           // w == 0: none
};

class PictureDraws : public ::testing::TestWithParam<CopyCase> {};

// What the cache and the direct copy put on screen is what SDL's software renderer puts there for the same
// copy: the look of a screen does not change with the way it is drawn.
TEST_P(PictureDraws, AsSdlsSoftwareRendererDraws) {
    const CopyCase c = GetParam();
    const std::vector<std::uint32_t> argb = Source(c.width, c.height);

    SDL_Surface* expected = Backdrop();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(expected);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    // Sprites upload as RGBA textures, texts as ARGB ones.
    std::vector<std::uint8_t> rgba(argb.size() * 4);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        // RGBA32 means the bytes R, G, B, A in memory order on any machine, so the channels are
        // written one by one instead of as a whole integer.
        rgba[i * 4] = std::uint8_t(argb[i] >> 16);
        rgba[i * 4 + 1] = std::uint8_t(argb[i] >> 8);
        rgba[i * 4 + 2] = std::uint8_t(argb[i]);
        rgba[i * 4 + 3] = std::uint8_t(argb[i] >> 24);
    }
    const bool text = c.kind == Picture::Blending::Text;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, text ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGBA32,
                          SDL_TEXTUREACCESS_STATIC, c.width, c.height);
    // The last argument is the length of a row in bytes, four for each pixel in both formats.
    SDL_UpdateTexture(texture, nullptr, text ? static_cast<const void*>(argb.data()) : rgba.data(),
                      c.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, c.smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    // The cast keeps the lowest byte after each shift: the tint 0xC8C8C880 gives 200 for each
    // colour and, below, 128 for alpha.
    SDL_SetTextureColorMod(texture, Uint8(c.tint >> 24), Uint8(c.tint >> 16), Uint8(c.tint >> 8));
    SDL_SetTextureAlphaMod(texture, Uint8(c.tint));
    if (c.clip.w > 0) {
        SDL_RenderSetClipRect(renderer, &c.clip);
    }
    SDL_RenderCopyF(renderer, texture, nullptr, &c.drawn);
    // The copy may still be queued until here, and the surface is read directly afterwards.
    SDL_RenderFlush(renderer);

    SDL_Surface* actual = Backdrop();
    const Picture source(c.width, c.height, argb, c.kind, c.smooth);
    engine::internal::PictureCache cache;
    // The size is cut to whole pixels, 111.7 x 70.2 becoming 111 x 70. An untinted copy at the
    // source's own size comes back as the source itself, so source and cache must both outlive the
    // use of this pointer.
    const Picture* sized =
        cache.Sized(source, 1, 1, {0, 0, c.width, c.height}, int(c.drawn.w), int(c.drawn.h), c.tint, 1);
    ASSERT_NE(sized, nullptr);
    // Without a clip the whole target is the clip, which keeps the drawing inside the surface's
    // memory. ReachingOffTheTarget would otherwise start at column -7 and run to row 139 of 128.
    const Picture::Area clip = c.clip.w > 0 ? Picture::Area{c.clip.x, c.clip.y, c.clip.w, c.clip.h}
                                            : Picture::Area{0, 0, kTarget, kTarget};
    // The conversion cuts towards zero, so -7.5 becomes -7 and not -8. The pitch is passed in
    // bytes, although the pixels are 32-bit values.
    sized->DrawOnto(static_cast<std::uint32_t*>(actual->pixels), actual->pitch, int(c.drawn.x),
                    int(c.drawn.y), clip);

    SDL_Surface* backdrop = Backdrop();
    const auto difference = tallyra::test::Compare(expected, actual, backdrop);
    EXPECT_GT(difference.changed, 100) << "the copy must show";
    // No rounding difference is allowed, so a change to the scaling, tinting or blending
    // arithmetic has to give SDL's results exactly.
    EXPECT_EQ(difference.worst, 0) << "largest difference of a channel";

    SDL_FreeSurface(backdrop);
    // The texture belongs to the renderer and goes before it; the renderer draws into the expected
    // surface and goes before that.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(expected);
    SDL_FreeSurface(actual);
}

// One case a line, for reading them side by side.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Copies, PictureDraws,
    ::testing::Values(CopyCase{"OneToOne", Picture::Blending::Sprite, true, 60, 40, {10.7f, 20.2f, 60, 40}, 0xFFFFFFFFu, {0, 0, 0, 0}},
                      CopyCase{"ReachingOffTheTarget", Picture::Blending::Sprite, true, 60, 40, {-7.5f, 100.4f, 60, 40}, 0xFFFFFFFFu, {0, 0, 0, 0}},
                      CopyCase{"Clipped", Picture::Blending::Sprite, true, 60, 40, {30, 30, 60, 40}, 0xFFFFFFFFu, {40, 35, 25, 20}},
                      CopyCase{"ScaledUp", Picture::Blending::Sprite, true, 50, 30, {5.6f, 9.9f, 111.7f, 70.2f}, 0xFFFFFFFFu, {0, 0, 0, 0}},
                      CopyCase{"ScaledDown", Picture::Blending::Sprite, true, 100, 90, {3, 4, 61.5f, 50}, 0xFFFFFFFFu, {0, 0, 0, 0}},
                      CopyCase{"Tinted", Picture::Blending::Sprite, true, 60, 40, {10, 20, 60, 40}, 0xC8C8C880u, {0, 0, 0, 0}},
                      CopyCase{"TintedAndScaled", Picture::Blending::Sprite, true, 50, 30, {10, 20, 90, 61}, 0x80FF40FFu, {0, 0, 0, 0}},
                      CopyCase{"Text", Picture::Blending::Text, true, 60, 40, {10, 20, 60, 40}, 0xFFFFFFFFu, {0, 0, 0, 0}},
                      CopyCase{"TextPunched", Picture::Blending::Text, true, 60, 40, {8.5f, 17, 72.6f, 48.3f}, 0xFFFFFFFFu, {0, 0, 0, 0}},
                      CopyCase{"TextPunchedToTheNearestPixel", Picture::Blending::Text, false, 60, 40, {8.5f, 17, 72.6f, 48.3f}, 0xFFFFFFFFu, {0, 0, 0, 0}},
                      CopyCase{"TextShrunkToTheNearestPixel", Picture::Blending::Text, false, 60, 40, {8.5f, 17, 50.6f, 31.3f}, 0xFFFFFFFFu, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Picture, KnowsWhenEveryPixelIsOpaque) {
    std::vector<std::uint32_t> pixels(4 * 3, 0xFF102030u);
    EXPECT_TRUE(Picture(4, 3, pixels).Opaque());
    // A single pixel one step short of full alpha is enough to make the whole picture not opaque.
    pixels[7] = 0xFE102030u;
    EXPECT_FALSE(Picture(4, 3, pixels).Opaque());
    pixels[7] = 0x00102030u;
    EXPECT_FALSE(Picture(4, 3, pixels).Opaque());
    // An empty picture has no pixel that is not opaque, yet it must answer false.
    EXPECT_FALSE(Picture(0, 0, {}).Opaque());
}

}  // namespace
