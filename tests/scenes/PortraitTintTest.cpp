// The quiz tints the player's picture pure red or pure green for a second after an answer. The picture a
// player has before logging in must stay a portrait under either tint: under red only its red channel shows,
// under green only its green channel, so the figure and the backdrop must differ in both.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/Texture.h"

namespace tallyra {
namespace {

struct Channel {
    const char* tint;
    int shift;  // of the channel in 0xRRGGBBAA
};

float ChannelAt(const engine::Texture& picture, int x, int y, int shift) {
    return static_cast<float>((picture.PixelRgba(x, y) >> shift) & 0xff) / 255.0f;
}

TEST(PortraitTint, TheDefaultPlayerPictureKeepsItsFigureUnderTheRedAndTheGreenTint) {
    const auto picture = engine::Texture::LoadFromFile(std::filesystem::path(TALLYRA_ASSETS_DIR) / "images" /
                                                       "player_default.png");
    ASSERT_NE(picture, nullptr);
    const int side = picture->Width();
    // The head's middle, and the backdrop beside it and above it (the picture is drawn at 256 x 256).
    const auto at = [side](int v) { return v * side / 256; };
    struct Point {
        int x, y;
    };
    const Point head{at(128), at(104)};
    const Point backdrops[] = {{at(40), at(110)}, {at(216), at(110)}, {at(128), at(30)}};
    for (const Channel channel : {Channel{"red", 24}, Channel{"green", 16}}) {
        const float figure = ChannelAt(*picture, head.x, head.y, channel.shift);
        for (const Point& backdrop : backdrops) {
            const float behind = ChannelAt(*picture, backdrop.x, backdrop.y, channel.shift);
            EXPECT_GE(std::abs(figure - behind), 0.3f)
                << "under the " << channel.tint << " tint the head (" << figure
                << ") melts into the backdrop (" << behind << ") at " << backdrop.x << ", " << backdrop.y;
        }
    }
}

}  // namespace
}  // namespace tallyra
