/*
 * Checks how PictureCache makes, reuses and drops pictures prepared for drawing. Sized scales,
 * cuts and tints a source picture, while Level takes a mipmap level from a texture. The tests pass
 * a growing frame number with each request, since the cache decides by it which copies may go when
 * the byte bound is passed or Trim is called. Reuse is proved by comparing the returned pointers
 * and by the number of copies held.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Texture.h"
#include "engine/internal/PictureCache.h"

namespace {

using engine::internal::Picture;
using engine::internal::PictureCache;

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

Picture Plain(int width, int height, std::uint32_t argb) {
    return Picture(width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height), argb));
}

TEST(PictureCache, ServesTheSameCopyForTheSameSizeAndTintAndANewOneOtherwise) {
    PictureCache cache;
    const Picture source = Plain(40, 20, 0xFF808080u);
    // The arguments after the source are its id, the version of its pixels, the area to cut, the
    // size to draw at, the tint as 0xRRGGBBAA and the frame number.
    const Picture* wide = cache.Sized(source, 7, 1, {0, 0, 40, 20}, 80, 20, kWhite, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Width(), 80);
    EXPECT_EQ(wide->Height(), 20);
    EXPECT_EQ(cache.Sized(source, 7, 1, {0, 0, 40, 20}, 80, 20, kWhite, 2), wide);
    EXPECT_EQ(cache.Size(), 1u);

    const Picture* tinted = cache.Sized(source, 7, 1, {0, 0, 40, 20}, 80, 20, 0xFF0000FFu, 2);
    EXPECT_NE(tinted, wide);
    // Pixels are 0xAARRGGBB but the tint is 0xRRGGBBAA: grey 0x80 times red 0xFF stays 0x80, while
    // green and blue are multiplied by 0.
    EXPECT_EQ(tinted->Pixels()[0], 0xFF800000u) << "red tint keeps the red channel only";
    EXPECT_NE(cache.Sized(source, 7, 2, {0, 0, 40, 20}, 80, 20, kWhite, 2), wide)
        << "new source pixels, new copy";
    EXPECT_EQ(cache.Size(), 3u);

    // Drawn at its own size, untinted: the source itself, nothing kept.
    EXPECT_EQ(cache.Sized(source, 7, 1, {0, 0, 40, 20}, 40, 20, kWhite, 2), &source);
    EXPECT_EQ(cache.Size(), 3u);
    // A width of zero leaves nothing to draw, so the result is null and callers must check for it.
    EXPECT_EQ(cache.Sized(source, 7, 1, {0, 0, 40, 20}, 0, 20, kWhite, 2), nullptr);
}

TEST(PictureCache, CutsTheSpritesAreaOutOfItsTexture) {
    // The sheet is opaque blue on its left four columns and opaque red on its right four.
    std::vector<std::uint32_t> pixels(8 * 2, 0xFF0000FFu);
    for (int y = 0; y < 2; ++y) {
        for (int x = 4; x < 8; ++x) {
            pixels[std::size_t(y * 8 + x)] = 0xFFFF0000u;
        }
    }
    const Picture sheet(8, 2, pixels);
    PictureCache cache;
    // The size equals the area's, so nothing is scaled, yet the source itself would not do: its
    // left half lies outside the area.
    const Picture* right = cache.Sized(sheet, 1, 1, {4, 0, 4, 2}, 4, 2, kWhite, 1);
    ASSERT_NE(right, nullptr);
    for (std::uint32_t pixel : right->Pixels()) {
        EXPECT_EQ(pixel, 0xFFFF0000u);
    }
}

TEST(PictureCache, DrawsATextureLevelFromItsPixelsAndFollowsTheirChanges) {
    auto texture = std::make_shared<engine::Texture>(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            texture->SetPixelRgba(x, y, x < 2 ? 0xFF000080u : 0x00FF00FFu);
        }
    }
    PictureCache cache;
    const Picture* full = cache.Level(*texture, 0, 1);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->Pixels()[0], 0x80FF0000u) << "0xRRGGBBAA becomes 0xAARRGGBB";
    EXPECT_EQ(full->Pixels()[3], 0xFF00FF00u);
    EXPECT_EQ(cache.Level(*texture, 0, 2), full);
    const Picture* half = cache.Level(*texture, 1, 2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->Width(), 2);

    // No version is passed to Level, so the cache has to notice the change through the texture
    // itself.
    texture->SetPixelRgba(0, 0, 0x0000FFFFu);
    const Picture* changed = cache.Level(*texture, 0, 3);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->Pixels()[0], 0xFF0000FFu);
}

TEST(PictureCache, StaysWithinItsBoundWithoutDroppingWhatThisFrameDraws) {
    const Picture source = Plain(10, 10, 0xFF336699u);
    const std::size_t oneCopy = Plain(100, 100, 0).Bytes();
    // Room for two and a half copies of 100 x 100. In pixels, 10000 + 10100 fit into 25000, and a
    // third of 10200 makes 30300, which does not.
    PictureCache cache(oneCopy * 2 + oneCopy / 2);
    cache.Sized(source, 1, 1, {0, 0, 10, 10}, 100, 100, kWhite, 1);
    cache.Sized(source, 1, 1, {0, 0, 10, 10}, 100, 101, kWhite, 2);
    EXPECT_EQ(cache.Size(), 2u);
    // A third copy goes past the bound: the least recently drawn one goes.
    cache.Sized(source, 1, 1, {0, 0, 10, 10}, 100, 102, kWhite, 3);
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_LE(cache.Bytes(), oneCopy * 2 + oneCopy / 2);
    // This request also marks the second copy as drawn in frame 4, which leaves the third, last
    // drawn in frame 3, as the one to drop next.
    EXPECT_NE(cache.Sized(source, 1, 1, {0, 0, 10, 10}, 100, 101, kWhite, 4), nullptr);
    EXPECT_EQ(cache.Size(), 2u) << "the second copy was still kept";
    const Picture* again = cache.Sized(source, 1, 1, {0, 0, 10, 10}, 100, 100, kWhite, 4);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Width(), 100);
    EXPECT_EQ(cache.Size(), 2u) << "made again, dropping the third";

    // Three copies in one frame: none of them may go while the frame can still draw it.
    const Picture* a = cache.Sized(source, 1, 1, {0, 0, 10, 10}, 90, 100, kWhite, 5);
    const Picture* b = cache.Sized(source, 1, 1, {0, 0, 10, 10}, 91, 100, kWhite, 5);
    const Picture* c = cache.Sized(source, 1, 1, {0, 0, 10, 10}, 92, 100, kWhite, 5);
    // Together they have 27300 pixels against room for 25000, so the bound gives way to the
    // current frame. The two older copies are gone, and the pointers a, b and c must still be
    // valid on the next line.
    EXPECT_EQ(cache.Size(), 3u);
    EXPECT_EQ(a->Width() + b->Width() + c->Width(), 273);

    // Not drawn for kKeepFrames frames: dropped on the next trim.
    cache.Trim(5 + PictureCache::kKeepFrames);
    // A copy last drawn exactly kKeepFrames frames ago is still kept; one frame more and it goes.
    EXPECT_EQ(cache.Size(), 3u);
    cache.Trim(6 + PictureCache::kKeepFrames);
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

}  // namespace
