#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace server {

// An RGBA picture for profile pictures: decoded from the PNG a player uploads, or drawn as a portrait for
// players who set none, and answered as a square PNG of the size asked.
class Picture {
public:
    static constexpr int kMaxUploadSide = 2048;
    // Decoding holds 4 bytes a pixel: an upload of more pixels than this is refused from its PNG header,
    // before any decoding, so one decode never needs more than 4 MiB.
    static constexpr std::int64_t kMaxUploadPixels = 1024 * 1024;
    static constexpr int kMaxAnswerSide = 1024;
    // The sides pictures are answered in; a side asked for is rounded up to the next of these, so there
    // are few pictures of each user to draw and keep.
    static constexpr int kAnswerSides[] = {50, 100, 140, 256, 512, 1024};
    // Uploaded pictures are kept as a square of this side.
    static constexpr int kStoredSide = 512;

    Picture(int width, int height);

    // The side a picture of `asked` pixels is answered with (asked is 1 to kMaxAnswerSide).
    static int AnswerSide(int asked);

    // Decodes PNG bytes; nothing for bytes that are not a PNG, a picture wider or taller than kMaxUploadSide
    // or one of more than kMaxUploadPixels pixels.
    static std::optional<Picture> DecodePng(std::span<const std::uint8_t> bytes, std::string* error);
    // A portrait drawn from the user id alone: the same id always gives the same picture.
    static Picture Portrait(std::int64_t userId, int side);

    std::vector<std::uint8_t> EncodePng() const;
    // The largest centred square, scaled to side x side.
    Picture Square(int side) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t PixelRgba(int x, int y) const;

private:
    void SetPixel(int x, int y, std::uint32_t rgba);

    int width_;
    int height_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace server
