#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/Text.h"

typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name

namespace engine::internal {

// One font file (DejaVu Sans), opened at each pixel size and style the UI asks for. The file is read once;
// each size is a TTF font over the same bytes.
class FontSet {
public:
    static constexpr int kMaxPixels = 512;

    // Reads the file; Valid() is false (and nothing draws text) when it cannot be read.
    explicit FontSet(const std::filesystem::path& file);
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    bool Valid() const { return !bytes_.empty(); }
    // The font at that size (clamped to 1..kMaxPixels), or null when the file is not usable.
    TTF_Font* Get(int pixels, FontStyle style);

    // The first font file found: the packaged assets' fonts/DejaVuSans.ttf, then the system's.
    static std::filesystem::path Find(const std::filesystem::path& assetsDir);

private:
    std::vector<std::uint8_t> bytes_;
    bool ttfOpen_ = false;
    std::map<std::pair<int, FontStyle>, TTF_Font*> fonts_;
};

}  // namespace engine::internal
