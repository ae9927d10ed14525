/*
 * Holds pictures as tightly packed rows of 4 bytes a pixel (red, green, blue, alpha) and moves
 * them between PNG bytes, squares and drawn portraits. DecodePng and EncodePng go through libpng's
 * simplified API, which reads and writes rgba_ directly. Square and Portrait each build a new
 * picture and leave existing ones untouched. All pixel access uses the same offset, (y * width +
 * x) * 4.
 */
#include "server/Picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace server {

// Starts fully transparent black. The cast comes first so that the whole product is computed in
// size_t, not int.
Picture::Picture(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<std::size_t>(width) * height * 4, 0) {}

// Relies on kAnswerSides being in ascending order: 101 gives 140, 50 stays 50, and anything above
// 1024 falls through to 1024.
int Picture::AnswerSide(int asked) {
    for (int side : kAnswerSides) {
        if (asked <= side) {
            return side;
        }
    }
    return kMaxAnswerSide;
}

std::optional<Picture> Picture::DecodePng(std::span<const std::uint8_t> bytes, std::string* error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header, which fills in width and height, so the size checks below run before
    // any pixel buffer is allocated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        if (error) {
            *error = "not a PNG picture";
        }
        return std::nullopt;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxUploadSide ||
        image.height > kMaxUploadSide) {
        // After a successful begin the image owns libpng state, so each early return has to free
        // it.
        png_image_free(&image);
        if (error) {
            *error = "picture sides must be between 1 and " + std::to_string(kMaxUploadSide) + " pixels";
        }
        return std::nullopt;
    }
    // Both sides can pass the check above and still be too much together: 2048 x 512 is exactly
    // the 1048576 allowed, 2048 x 513 is refused.
    if (static_cast<std::int64_t>(image.width) * image.height > kMaxUploadPixels) {
        png_image_free(&image);
        if (error) {
            *error = "a picture may have at most " + std::to_string(kMaxUploadPixels) + " pixels";
        }
        return std::nullopt;
    }
    // Set between begin and finish, this makes libpng convert grey, palette or 16-bit input to the
    // four 8-bit channels that rgba_ is sized for.
    image.format = PNG_FORMAT_RGBA;
    Picture picture(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, picture.rgba_.data(), 0, nullptr)) {
        png_image_free(&image);
        if (error) {
            *error = "damaged PNG picture";
        }
        return std::nullopt;
    }
    return picture;
}

std::vector<std::uint8_t> Picture::EncodePng() const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width_);
    image.height = static_cast<png_uint_32>(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer this call only works out the size needed; the second call writes the
    // bytes. A failure of either gives an empty vector.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba_.data(), 0, nullptr)) {
        return {};
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba_.data(), 0, nullptr)) {
        return {};
    }
    bytes.resize(size);
    return bytes;
}

Picture Picture::Square(int side) const {
    // A 300 x 200 picture has crop 200, left 50 and top 0, so 50 columns are lost on each side.
    const int crop = std::min(width_, height_);
    const int left = (width_ - crop) / 2;
    const int top = (height_ - crop) / 2;
    Picture out(side, side);
    const double scale = static_cast<double>(crop) / side;
    // Each output pixel averages the source pixels it covers (a box filter), so shrinking stays smooth.
    for (int y = 0; y < side; ++y) {
        const int y0 = top + static_cast<int>(std::floor(y * scale));
        // The range holds at least one source row. Shrinking 200 to 50 has scale 4, so y = 1
        // averages rows 4 to 7; enlarging 50 to 100 has scale 0.5, so y = 0 and y = 1 both take
        // row 0.
        const int y1 = std::max(y0 + 1, top + static_cast<int>(std::floor((y + 1) * scale)));
        for (int x = 0; x < side; ++x) {
            const int x0 = left + static_cast<int>(std::floor(x * scale));
            const int x1 = std::max(x0 + 1, left + static_cast<int>(std::floor((x + 1) * scale)));
            std::uint64_t sum[4] = {0, 0, 0, 0};
            int count = 0;
            // The upper bounds keep the reads inside the crop; if that leaves no pixel, count
            // stays 0 and the output pixel is transparent black.
            for (int sy = y0; sy < std::min(y1, top + crop); ++sy) {
                for (int sx = x0; sx < std::min(x1, left + crop); ++sx) {
                    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(sy) * width_ + sx) * 4];
                    for (int c = 0; c < 4; ++c) {
                        sum[c] += p[c];
                    }
                    ++count;
                }
            }
            std::uint8_t* q = &out.rgba_[(static_cast<std::size_t>(y) * side + x) * 4];
            for (int c = 0; c < 4; ++c) {
                q[c] = static_cast<std::uint8_t>(count ? sum[c] / count : 0);
            }
        }
    }
    return out;
}

Picture Picture::Portrait(std::int64_t userId, int side) {
    // Colours from a mix of the id's bits: a dark background and a light figure of the same hue.
    std::uint64_t h = static_cast<std::uint64_t>(userId) * 0x9E3779B97F4A7C15ull;
    // Folds high bits into the low ones, since the three colours are taken from the low 23 bits
    // only.
    h ^= h >> 29;
    const int r = 40 + static_cast<int>(h & 0x7f);
    const int g = 40 + static_cast<int>((h >> 8) & 0x7f);
    const int b = 40 + static_cast<int>((h >> 16) & 0x7f);
    auto rgba = [](int red, int green, int blue) {
        return (static_cast<std::uint32_t>(red) << 24) | (static_cast<std::uint32_t>(green) << 16) |
               (static_cast<std::uint32_t>(blue) << 8) | 0xffu;
    };
    const std::uint32_t background = rgba(r, g, b);
    // Background channels run from 40 to 167, so adding 110 could reach 277 and has to be capped
    // at 255.
    const std::uint32_t figure = rgba(std::min(255, r + 110), std::min(255, g + 110), std::min(255, b + 110));
    Picture picture(side, side);
    const double headX = 0.5, headY = 0.38, headR = 0.2;
    // The body's centre lies below the bottom edge, so only the top of its disc shows, from 1.05 -
    // 0.42 = 0.63 down; the head ends at 0.58, which leaves a gap between them.
    const double bodyY = 1.05, bodyR = 0.42;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Samples pixel centres in units of the side, so the figure is the same at each size
            // and symmetric: for side 100, columns 49 and 50 give 0.495 and 0.505.
            const double u = (x + 0.5) / side, v = (y + 0.5) / side;
            const bool head = (u - headX) * (u - headX) + (v - headY) * (v - headY) <= headR * headR;
            const bool body = (u - 0.5) * (u - 0.5) + (v - bodyY) * (v - bodyY) <= bodyR * bodyR;
            picture.SetPixel(x, y, head || body ? figure : background);
        }
    }
    return picture;
}

// Packs red into the top byte and alpha into the lowest, the layout SetPixel unpacks. Neither
// checks its coordinates, so x and y must lie inside the picture.
std::uint32_t Picture::PixelRgba(int x, int y) const {
    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void Picture::SetPixel(int x, int y, std::uint32_t rgba) {
    std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = static_cast<std::uint8_t>(rgba >> 24);
    p[1] = static_cast<std::uint8_t>(rgba >> 16);
    p[2] = static_cast<std::uint8_t>(rgba >> 8);
    p[3] = static_cast<std::uint8_t>(rgba);
}

}  // namespace server
