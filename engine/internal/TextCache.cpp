/*
 * Turns text requests into SDL textures and reuses them on later frames. Get reduces a request to
 * a key; on a miss Render picks the font size, breaks the text into lines with Arrange, draws them
 * on a surface and uploads it. FitPixels measures with the same Arrange, so the size it picks is
 * judged by the layout that is drawn. The cache owns the textures and frees them in Trim or its
 * destructor, which must run before the SDL renderer is destroyed, because SDL frees a renderer's
 * textures with it.
 */
#include "engine/internal/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/internal/FontSet.h"

namespace engine::internal {

namespace {

// Limit for either side of a rendered text; whatever lies beyond it is cut off.
constexpr int kMaxTextureSide = 8192;

// Empty text, or text SDL_ttf cannot measure, counts as 0 wide and so fits on any line.
int Width(TTF_Font* font, const std::string& text) {
    int width = 0;
    int height = 0;
    if (text.empty() || TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) {
        return 0;
    }
    return width;
}

// Length of the UTF-8 character that starts at `at`.
size_t CharLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte gives the length: 0x41 means 1, 0xC3 means 2, 0xE2 means 3 and 0xF0 means 4.
    // The minimum below keeps a character cut off at the end within the text.
    size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return std::min(length, text.size() - at);
}

// Breaks one paragraph into lines no wider than `wrapWidth`: at spaces, and inside a word only when the
// word alone is wider than a line.
void WrapParagraph(TTF_Font* font, std::string_view paragraph, int wrapWidth, std::vector<std::string>& out) {
    std::string line;
    size_t at = 0;
    while (at <= paragraph.size()) {
        size_t end = paragraph.find(' ', at);
        if (end == std::string_view::npos) {
            end = paragraph.size();
        }
        std::string word(paragraph.substr(at, end - at));
        at = end + 1;
        // Leading, trailing and repeated spaces give empty words; skipping them leaves single
        // spaces between words.
        if (word.empty()) {
            continue;
        }
        std::string candidate = line;
        if (!candidate.empty()) {
            candidate += ' ';
        }
        candidate += word;
        if (Width(font, candidate) <= wrapWidth) {
            line = std::move(candidate);
            continue;
        }
        if (!line.empty()) {
            out.push_back(std::move(line));
            line.clear();
        }
        // The word starts a new line here. Its end is not pushed yet, since the next word may
        // still fit beside it.
        if (Width(font, word) <= wrapWidth) {
            line = std::move(word);
            continue;
        }
        for (size_t c = 0; c < word.size();) {
            const size_t length = CharLength(word, c);
            std::string longer = line + word.substr(c, length);
            // The check for an empty line gives every line at least one character; without it, a
            // width narrower than a glyph would put a blank line first.
            if (!line.empty() && Width(font, longer) > wrapWidth) {
                out.push_back(std::move(line));
                line = word.substr(c, length);
            } else {
                line = std::move(longer);
            }
            c += length;
        }
    }
    // Pushed even when empty, so a blank paragraph still takes up a line.
    out.push_back(std::move(line));
}

}  // namespace

std::size_t TextCache::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<std::string>{}(key.text);
    for (int part : {key.style, key.pixels, key.wrapWidth, key.boxHeight, key.minPixels, key.maxPixels,
                     key.spacing, key.column}) {
        // Multiplying before each xor makes the position of a field count, so swapping two values
        // normally changes the hash.
        hash = hash * 1000003u ^ std::size_t(part);
    }
    return hash * 1000003u ^ key.rgba;
}

TextCache::TextCache(SDL_Renderer* renderer, FontSet& fonts) : renderer_(renderer), fonts_(fonts) {}

TextCache::~TextCache() {
    for (auto& [key, image] : entries_) {
        if (image.texture != nullptr) {
            SDL_DestroyTexture(image.texture);
        }
    }
}

TextCache::Layout TextCache::Arrange(TTF_Font* font, std::string_view text, int wrapWidth,
                                     float lineSpacing) const {
    Layout layout;
    size_t at = 0;
    // With `<=`, a trailing newline yields one more, empty line: "a\n" becomes "a" and "". It also
    // means there is at least one line, which the height below relies on.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view paragraph = text.substr(at, end - at);
        if (wrapWidth > 0) {
            WrapParagraph(font, paragraph, wrapWidth, layout.lines);
        } else {
            layout.lines.emplace_back(paragraph);
        }
        at = end + 1;
    }
    for (const std::string& line : layout.lines) {
        layout.width = std::max(layout.width, Width(font, line));
    }
    layout.lineHeight = std::max(1, int(std::lround(TTF_FontLineSkip(font) * lineSpacing)));
    // The last line counts with the font's full height instead of the line step: three lines with
    // a step of 20 and a font height of 24 make 2 * 20 + 24 = 64.
    layout.height = layout.lineHeight * int(layout.lines.size() - 1) + TTF_FontHeight(font);
    return layout;
}

int TextCache::FitPixels(const TextRequest& request) const {
    // The largest size whose layout fits the box; sizes are tried by halving the range.
    int low = std::max(1, request.minPixels);
    int high = std::max(low, request.maxPixels);
    // The smallest size is the answer when nothing fits, so the text may then overflow its box.
    int best = low;
    while (low <= high) {
        // From 10 to 40 the first try is 25; if it fits, 26 to 40 remain, otherwise 10 to 24. This
        // counts on a larger size not fitting where a smaller one fails.
        const int middle = (low + high) / 2;
        TTF_Font* font = fonts_.Get(middle, request.style);
        if (font == nullptr) {
            return best;
        }
        const Layout layout = Arrange(font, request.text, request.wrap ? std::max(1, request.boxWidth) : 0,
                                      request.lineSpacing);
        if (layout.width <= request.boxWidth && layout.height <= request.boxHeight) {
            best = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

TextImage TextCache::Render(const TextRequest& request) {
    ++renders_;
    TextImage image;
    image.pixels = request.bestFit ? FitPixels(request) : request.pixels;
    TTF_Font* font = fonts_.Get(image.pixels, request.style);
    // The image without a texture is cached too, so the same request is not rendered again until
    // Trim drops it.
    if (font == nullptr || request.text.empty()) {
        return image;
    }
    const Layout layout =
        Arrange(font, request.text, request.wrap ? std::max(1, request.boxWidth) : 0, request.lineSpacing);
    image.lineHeight = layout.lineHeight;
    image.width = std::clamp(layout.width, 1, kMaxTextureSide);
    image.height = std::clamp(layout.height, 1, kMaxTextureSide);
    // The colour is packed as 0xRRGGBBAA. Glyphs are drawn opaque, and the alpha is applied to the
    // finished canvas further down.
    const SDL_Color colour{Uint8(request.rgba >> 24), Uint8(request.rgba >> 16), Uint8(request.rgba >> 8),
                           255};
    const Uint8 alpha = Uint8(request.rgba);
    SDL_Surface* canvas =
        SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas == nullptr) {
        return image;
    }
    // The empty pixels get the text's colour at zero alpha, so filtering during scaling does not
    // mix a dark fringe into the glyph edges.
    SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, colour.r, colour.g, colour.b, 0));
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        const std::string& line = layout.lines[i];
        const int top = int(i) * layout.lineHeight;
        const int width = Width(font, line);
        // For a 60 pixel line in a 100 pixel image, `left` is 0, 20 or 40 for columns 0, 1 and 2.
        const int left = request.column == 0   ? 0
                         : request.column == 1 ? (image.width - width) / 2
                                               : image.width - width;
        // Set before empty lines are skipped, so a text ending in a newline still puts the caret
        // on its last, blank line.
        image.lastLineRight = left + width;
        image.lastLineTop = top;
        if (line.empty() || top >= image.height) {
            continue;
        }
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, line.c_str(), colour);
        if (glyphs == nullptr) {
            continue;
        }
        // Lines never overlap, so their pixels are copied as they are, alpha included.
        SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_NONE);
        SDL_Rect place{left, top, glyphs->w, glyphs->h};
        SDL_BlitSurface(glyphs, nullptr, canvas, &place);
        SDL_FreeSurface(glyphs);
    }
    if (alpha != 255) {
        // Fold the colour's opacity into the pixels, so drawing needs no alpha mod either.
        SDL_LockSurface(canvas);
        for (int y = 0; y < canvas->h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas->pixels) +
                                                  std::ptrdiff_t(y) * canvas->pitch);
            for (int x = 0; x < canvas->w; ++x) {
                // ARGB8888 keeps alpha in the top byte. Adding 127 rounds to the nearest value:
                // 255 at an alpha of 128 gives 32767 / 255 = 128.
                const Uint32 a = ((row[x] >> 24) * alpha + 127) / 255;
                row[x] = (row[x] & 0x00FFFFFFu) | (a << 24);
            }
        }
        SDL_UnlockSurface(canvas);
    }
    // The copy is tightly packed, while surface rows may be padded to `pitch` bytes, hence the
    // copying row by row.
    std::vector<std::uint32_t> pixels(std::size_t(canvas->w) * std::size_t(canvas->h));
    SDL_LockSurface(canvas);
    for (int y = 0; y < canvas->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(canvas->pixels) +
                                                          std::ptrdiff_t(y) * canvas->pitch);
        std::copy(row, row + canvas->w, pixels.data() + std::size_t(y) * std::size_t(canvas->w));
    }
    SDL_UnlockSurface(canvas);
    image.texture = SDL_CreateTextureFromSurface(renderer_, canvas);
    SDL_FreeSurface(canvas);
    if (image.texture != nullptr) {
        SDL_ScaleMode scaling = SDL_ScaleModeLinear;
        // The picture is told whether the texture is filtered, so both ways of drawing can match;
        // linear stands if the query fails.
        SDL_GetTextureScaleMode(image.texture, &scaling);
        image.picture = std::make_unique<Picture>(image.width, image.height, std::move(pixels),
                                                  Picture::Blending::Text, scaling != SDL_ScaleModeNearest);
        // Counting starts at 1, so an id of 0 means there is no picture.
        image.id = ++nextId_;
        SDL_SetTextureBlendMode(image.texture, SDL_BLENDMODE_BLEND);
    }
    return image;
}

const TextImage& TextCache::Get(const TextRequest& request, long long frame) {
    // Fields that do not apply are set to 0, so requests differing only in them share an entry:
    // without bestFit, the box height and the size range make no difference. Spacing is kept in
    // thousandths, so 1.25 becomes 1250 and compares exactly.
    Key key{std::string(request.text),
            int(request.style),
            request.bestFit ? 0 : request.pixels,
            (request.wrap || request.bestFit) ? request.boxWidth : 0,
            request.bestFit ? request.boxHeight : 0,
            request.bestFit ? request.minPixels : 0,
            request.bestFit ? request.maxPixels : 0,
            int(std::lround(request.lineSpacing * 1000)),
            request.column,
            request.rgba};
    auto found = entries_.find(key);
    if (found == entries_.end()) {
        found = entries_.emplace(std::move(key), Render(request)).first;
    }
    found->second.lastUsed = frame;
    // Rehashing an unordered_map does not move its elements, so the reference holds until Trim
    // erases this entry.
    return found->second;
}

void TextCache::Trim(long long frame) {
    std::erase_if(entries_, [frame](auto& entry) {
        // An entry last used in frame 100 is kept through frame 400 and dropped at 401.
        if (frame - entry.second.lastUsed <= kKeepFrames) {
            return false;
        }
        if (entry.second.texture != nullptr) {
            SDL_DestroyTexture(entry.second.texture);
        }
        return true;
    });
}

}  // namespace engine::internal
