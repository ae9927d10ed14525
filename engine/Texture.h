#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// An RGBA picture in memory: rows top to bottom, four bytes a pixel (R, G, B, A). This is all a Texture
// holds; the renderer makes its own GPU copy on first draw and refreshes it when Version() changes, so
// headless code works with pixels only.
class Texture {
public:
    // Largest width or height a decoded picture may have; bigger pictures are refused before decoding.
    static constexpr int kMaxSide = 8192;

    // A picture of the given size, every pixel transparent black.
    Texture(int width, int height);
    // `rgba` must hold width * height * 4 bytes.
    Texture(int width, int height, std::vector<std::uint8_t> rgba);

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Decodes PNG or JPEG bytes. Returns nullptr and sets `error` (when given) for bytes that are not a
    // picture of those kinds, are damaged, or exceed kMaxSide.
    static std::shared_ptr<Texture> LoadFromMemory(std::span<const std::uint8_t> bytes,
                                                   std::string* error = nullptr);
    static std::shared_ptr<Texture> LoadFromFile(const std::filesystem::path& path,
                                                 std::string* error = nullptr);
    // The decoders set up state of their own on first use. Called once on one thread before pictures are
    // decoded on several at once, no two threads race to do it; the loads themselves may then run side by
    // side.
    static void PrepareDecoders();

    // Writes the picture as a PNG file, replacing `path` only once the whole file is written.
    bool SavePng(const std::filesystem::path& path, std::string* error = nullptr) const;
    // The picture as PNG bytes; empty when encoding fails.
    std::vector<std::uint8_t> EncodePng() const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // One pixel as 0xRRGGBBAA; (0, 0) is the top-left corner.
    std::uint32_t PixelRgba(int x, int y) const;
    void SetPixelRgba(int x, int y, std::uint32_t rgba);
    // Replaces every pixel; `rgba` must hold Width() * Height() * 4 bytes.
    void SetPixels(std::vector<std::uint8_t> rgba);

    // Unique among the textures of the process, so caches can key on it without holding the texture.
    std::uint64_t Id() const { return id_; }
    // Changes whenever the pixels change.
    std::uint64_t Version() const { return version_; }

    // For logs and tests: the file or address the picture came from, when it came from one.
    std::string name;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    std::uint64_t id_;
    std::uint64_t version_ = 0;
};

}  // namespace engine
