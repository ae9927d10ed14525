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
    static constexpr int kMaxAnswerSide = 1024;
    // Uploaded pictures are kept as a square of this side.
    static constexpr int kStoredSide = 512;

    Picture(int width, int height);

    // Decodes PNG bytes; nothing for bytes that are not a PNG or a picture wider or taller than kMaxUploadSide.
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
