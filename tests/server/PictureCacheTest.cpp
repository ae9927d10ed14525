#include <gtest/gtest.h>

#include "server/PictureCache.h"

namespace tallyra::test {
namespace {

TEST(PictureCacheTest, EachPictureIsDrawnOnceUntilItsUserUploadsOrTheBudgetPushesItOut) {
    server::PictureCache cache(100);
    int draws = 0;
    auto draw = [&](char fill) {
        return [&draws, fill] {
            ++draws;
            return std::string(40, fill);
        };
    };
    EXPECT_EQ(*cache.Get(1, 50, draw('a')), std::string(40, 'a'));
    EXPECT_EQ(*cache.Get(1, 50, draw('x')), std::string(40, 'a'));
    EXPECT_EQ(draws, 1);
    cache.Get(1, 100, draw('b'));
    cache.Get(2, 50, draw('c'));  // 120 bytes: the least recently used (1, 50) goes
    EXPECT_EQ(cache.Bytes(), 80u);
    EXPECT_EQ(*cache.Get(1, 50, draw('d')), std::string(40, 'd'));
    cache.Forget(1);
    EXPECT_EQ(*cache.Get(1, 100, draw('e')), std::string(40, 'e'));
    EXPECT_EQ(*cache.Get(2, 50, draw('f')), std::string(40, 'c'));
    EXPECT_EQ(draws, 5);
    // A newer stored version is drawn again, and kept for that version.
    EXPECT_EQ(*cache.Get(2, 50, draw('g'), 1), std::string(40, 'g'));
    EXPECT_EQ(*cache.Get(2, 50, draw('h'), 1), std::string(40, 'g'));
    EXPECT_EQ(draws, 6);
}

}  // namespace
}  // namespace tallyra::test
