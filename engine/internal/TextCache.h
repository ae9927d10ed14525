#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/internal/Picture.h"
#include "engine/ui/Text.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;  // NOLINT(bugprone-reserved-identifier): SDL_ttf's own name

namespace engine::internal {

class FontSet;

// What a Text element asks to be drawn, in pixels before the element's scale.
struct TextRequest {
    std::string_view text;
    FontStyle style = FontStyle::Normal;
    int pixels = 20;  // the font size, unless bestFit chooses one
    bool wrap = true;
    bool bestFit = false;
    int minPixels = 1;
    int maxPixels = 1;
    int boxWidth = 0;
    int boxHeight = 0;
    float lineSpacing = 1;
    int column = 0;  // 0 left, 1 centre, 2 right: how lines line up with each other
    std::uint32_t rgba = 0xFFFFFFFF;
};

// A rendered text: glyphs in their colour on transparent pixels. The colour is rendered in rather than
// applied when drawing: SDL's software renderer copies unmodulated pixels several times faster.
struct TextImage {
    SDL_Texture* texture = nullptr;    // null for empty text or without a font
    std::unique_ptr<Picture> picture;  // the same pixels, for a software target; null with the texture
    std::uint64_t id = 0;              // unique to this rendering, for the picture's scaled copies
    int width = 0;
    int height = 0;
    int pixels = 0;         // the font size used
    int lastLineRight = 0;  // where the last line ends, for an input field's caret
    int lastLineTop = 0;
    int lineHeight = 0;
    long long lastUsed = 0;
};

// Rendered texts by everything that shapes them (text, size or fitting box, style, wrap width, spacing,
// column, colour). A text seen again draws from the cache; entries not drawn for a while are dropped.
class TextCache {
public:
    static constexpr long long kKeepFrames = 300;

    TextCache(SDL_Renderer* renderer, FontSet& fonts);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    const TextImage& Get(const TextRequest& request, long long frame);
    // Drops what has not been drawn for kKeepFrames frames.
    void Trim(long long frame);

    std::size_t Size() const { return entries_.size(); }
    // How many texts were rendered so far (cache misses).
    long long Renders() const { return renders_; }

    struct Key {
        std::string text;
        int style, pixels, wrapWidth, boxHeight, minPixels, maxPixels, spacing, column;
        std::uint32_t rgba;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

private:
    struct Layout {
        std::vector<std::string> lines;
        int width = 0;
        int height = 0;
        int lineHeight = 0;
    };
    Layout Arrange(TTF_Font* font, std::string_view text, int wrapWidth, float lineSpacing) const;
    int FitPixels(const TextRequest& request) const;
    TextImage Render(const TextRequest& request);

    SDL_Renderer* renderer_;
    FontSet& fonts_;
    std::unordered_map<Key, TextImage, KeyHash> entries_;
    long long renders_ = 0;
    std::uint64_t nextId_ = 0;
};

}  // namespace engine::internal
