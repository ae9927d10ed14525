/*
 * Decodes PNG and JPEG bytes into tightly packed RGBA rows, encodes them back to PNG, and gives
 * access to single pixels. A file load reads all bytes and goes through the memory load, which
 * identifies the kind by signature, takes the size from the header and only then calls SDL_image.
 * Saving encodes in memory first, then writes a temporary file and renames it over the target.
 * Each texture gets its id at construction, while pixel writes raise only its version.
 */
#include "engine/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <atomic>
#include <cassert>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine {

namespace {

std::uint64_t NextTextureId() {
    // Identity only (cache keys); no game state lives here.
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough: the increment is atomic, so ids differ between threads, and no
    // other data depends on it.
    return next.fetch_add(1, std::memory_order_relaxed);
}

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by 24
// would not fit a signed int.
std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct ImageSize {
    // Tells an unreadable header from one that states a size of zero; the two give different
    // errors.
    bool known = false;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The size a PNG states in its header, read before decoding so a small file cannot make us allocate
// gigabytes.
ImageSize PngSize(std::span<const std::uint8_t> bytes) {
    // After the 8-byte signature come a 4-byte chunk length and the type at offset 12, then width
    // at 16 and height at 20, so 24 bytes cover all that is read.
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return {};
    }
    return {true, ReadBigEndian32(bytes.data() + 16), ReadBigEndian32(bytes.data() + 20)};
}

// The size in a JPEG's first start-of-frame segment.
ImageSize JpegSize(std::span<const std::uint8_t> bytes) {
    // Starts behind the two-byte start-of-image marker that IsJpeg has already matched.
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) {
            return {};
        }
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill byte
            // Moves one byte only, so that the last 0xFF of a run is taken as the start of the
            // marker.
            ++at;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length
            at += 2;
            continue;
        }
        const size_t length = (size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        // C4, C8 and CC lie in the same range but do not start a frame: they are Huffman tables, a
        // reserved code and arithmetic coding conditioning.
        const bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            // The marker and length take four bytes, the sample precision one, then height and
            // width two each: nine in all, with height first.
            if (at + 9 > bytes.size()) {
                return {};
            }
            const std::uint32_t height = (std::uint32_t{bytes[at + 5]} << 8) | bytes[at + 6];
            const std::uint32_t width = (std::uint32_t{bytes[at + 7]} << 8) | bytes[at + 8];
            return {true, width, height};
        }
        if (marker == 0xDA || length < 2) {  // image data before any frame header
            return {};
        }
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // puts the next marker at 20.
        at += 2 + length;
    }
    return {};
}

bool IsPng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kMagic[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kMagic, 8) == 0;
}

bool IsJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace

Texture::Texture(int width, int height)
    : Texture(width, height, std::vector<std::uint8_t>(size_t(width) * size_t(height) * 4, 0)) {}

// Takes over the buffer without copying when the caller moves it in.
Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)), id_(NextTextureId()) {
    assert(width >= 0 && height >= 0 && "a texture cannot have a negative size");
    assert(pixels_.size() == size_t(width) * size_t(height) * 4 && "a texture needs four bytes a pixel");
}

std::shared_ptr<Texture> Texture::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string* error) {
    // Only the two kinds the game uses reach the decoder: fewer decoders, fewer ways in for a bad file.
    ImageSize size;
    if (IsPng(bytes)) {
        size = PngSize(bytes);
    } else if (IsJpeg(bytes)) {
        size = JpegSize(bytes);
    } else {
        SetError(error, "not a PNG or JPEG picture");
        return nullptr;
    }
    if (!size.known) {
        SetError(error, "damaged picture header");
        return nullptr;
    }
    // Runs on the header's numbers, before any pixel memory is requested: a stated 8193 x 1 is
    // refused here, 8192 x 8192 passes.
    if (size.width == 0 || size.height == 0 || size.width > kMaxSide || size.height > kMaxSide) {
        SetError(error, "picture size " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                            " is out of bounds");
        return nullptr;
    }

    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 makes SDL_image close the stream, on failure as well as on success, so no path here
    // closes it.
    SDL_Surface* decoded = stream != nullptr ? IMG_Load_RW(stream, 1) : nullptr;
    if (decoded == nullptr) {
        SetError(error, std::string("cannot decode picture: ") + IMG_GetError());
        return nullptr;
    }
    // RGBA32 names the byte order R, G, B, A in memory whatever the machine's endianness, which is
    // the layout Pixels() promises.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    // Freed before the result is tested, so the failure path has nothing left to release.
    SDL_FreeSurface(decoded);
    if (rgba == nullptr) {
        SetError(error, std::string("cannot convert picture: ") + SDL_GetError());
        return nullptr;
    }
    // The limit is tested again on the size the decoder really produced, as the header was read by
    // separate code.
    if (rgba->w > kMaxSide || rgba->h > kMaxSide) {
        SDL_FreeSurface(rgba);
        SetError(error, "picture size is out of bounds");
        return nullptr;
    }
    std::vector<std::uint8_t> pixels(size_t(rgba->w) * size_t(rgba->h) * 4);
    const size_t rowBytes = size_t(rgba->w) * 4;
    SDL_LockSurface(rgba);
    // Copied row by row because SDL may pad rows: pitch can exceed rowBytes, while the vector has
    // no gaps.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(pixels.data() + size_t(y) * rowBytes,
                    static_cast<const std::uint8_t*>(rgba->pixels) + size_t(y) * size_t(rgba->pitch),
                    rowBytes);
    }
    SDL_UnlockSurface(rgba);
    auto texture = std::make_shared<Texture>(rgba->w, rgba->h, std::move(pixels));
    SDL_FreeSurface(rgba);
    return texture;
}

void Texture::PrepareDecoders() {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

std::shared_ptr<Texture> Texture::LoadFromFile(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        SetError(error, "cannot read " + path.string() + ": " + ec.message());
        return nullptr;
    }
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(path, std::ios::binary);
    // Fails if the file cannot be opened or is now shorter than the size measured. An empty file
    // passes and is then refused by LoadFromMemory as no picture.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
        SetError(error, "cannot read " + path.string());
        return nullptr;
    }
    std::string why;
    auto texture = LoadFromMemory(bytes, &why);
    if (texture == nullptr) {
        SetError(error, path.string() + ": " + why);
        return nullptr;
    }
    texture->name = path.string();
    return texture;
}

std::vector<std::uint8_t> Texture::EncodePng() const {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width_);
    image.height = png_uint_32(height_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call does the writing. A
    // row stride of 0 means rows without padding. An empty picture is turned away first.
    if (width_ == 0 || height_ == 0 ||
        !png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    // The second call sets size to the bytes really written, so the buffer is cut to that.
    out.resize(size);
    return out;
}

bool Texture::SavePng(const std::filesystem::path& path, std::string* error) const {
    const std::vector<std::uint8_t> png = EncodePng();
    if (png.empty()) {
        SetError(error, "cannot encode a " + std::to_string(width_) + " x " + std::to_string(height_) +
                            " picture as PNG");
        return false;
    }
    // The temporary file sits next to the target, which keeps the rename within one directory and
    // leaves the old picture in place if writing fails.
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // The flush brings out errors still held back by buffering, before the rename can replace
        // the good file. The block then closes the stream.
        if (!out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size())) ||
            !out.flush()) {
            SetError(error, "cannot write " + temporary.string());
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // The message is built before the cleanup, which overwrites ec.
        SetError(error, "cannot write " + path.string() + ": " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

std::uint32_t Texture::PixelRgba(int x, int y) const {
    assert(x >= 0 && y >= 0 && x < width_ && y < height_ && "pixel outside the texture");
    // Rows follow each other without gaps: in a texture 4 wide, pixel (1, 2) starts at byte (2 * 4
    // + 1) * 4 = 36.
    const std::uint8_t* p = pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
    return ReadBigEndian32(p);
}

void Texture::SetPixelRgba(int x, int y, std::uint32_t rgba) {
    assert(x >= 0 && y >= 0 && x < width_ && y < height_ && "pixel outside the texture");
    std::uint8_t* p = pixels_.data() + (size_t(y) * size_t(width_) + size_t(x)) * 4;
    p[0] = std::uint8_t(rgba >> 24);
    p[1] = std::uint8_t(rgba >> 16);
    p[2] = std::uint8_t(rgba >> 8);
    p[3] = std::uint8_t(rgba);
    // Without this step the renderer would go on drawing its old GPU copy.
    ++version_;
}

void Texture::SetPixels(std::vector<std::uint8_t> rgba) {
    assert(rgba.size() == pixels_.size() && "SetPixels keeps the texture's size");
    // The size must match because width_ and height_ stay as they are and pixel offsets are
    // computed from them.
    pixels_ = std::move(rgba);
    ++version_;
}

}  // namespace engine
