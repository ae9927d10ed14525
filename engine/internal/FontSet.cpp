/*
 * Loads one font file into memory and hands out TTF fonts over it, opened on first request and
 * cached by size and style. bytes_ backs all these fonts and also marks the set as valid, so it is
 * filled last, once reading and TTF_Init have succeeded.
 */
#include "engine/internal/FontSet.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>

namespace engine::internal {

FontSet::FontSet(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // The 64 MiB cap also keeps the size within the int that Get passes to SDL.
    if (ec || size == 0 || size > std::uintmax_t{64} * 1024 * 1024) {
        return;
    }
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        return;
    }
    // TTF_Init counts its users, so every App opens and closes its own.
    if (TTF_Init() != 0) {
        return;
    }
    ttfOpen_ = true;
    bytes_ = std::move(bytes);
}

// Fonts close before TTF_Quit and before bytes_ goes away, since they read from it.
FontSet::~FontSet() {
    for (auto& [key, font] : fonts_) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
    if (ttfOpen_) {
        TTF_Quit();
    }
}

TTF_Font* FontSet::Get(int pixels, FontStyle style) {
    if (!Valid()) {
        return nullptr;
    }
    pixels = std::clamp(pixels, 1, kMaxPixels);
    // The clamp comes before the lookup, so 600 and 900 share the entry for 512. A font that fails
    // to open stays cached as null and is not tried again.
    auto [at, inserted] = fonts_.try_emplace({pixels, style}, nullptr);
    if (inserted) {
        SDL_RWops* stream = SDL_RWFromConstMem(bytes_.data(), int(bytes_.size()));
        // The 1 hands the stream to SDL_ttf, which frees it; the bytes beneath remain ours.
        TTF_Font* font = stream != nullptr ? TTF_OpenFontRW(stream, 1, pixels) : nullptr;
        if (font != nullptr) {
            int ttfStyle = TTF_STYLE_NORMAL;
            if (style == FontStyle::Bold || style == FontStyle::BoldItalic) {
                ttfStyle |= TTF_STYLE_BOLD;
            }
            if (style == FontStyle::Italic || style == FontStyle::BoldItalic) {
                ttfStyle |= TTF_STYLE_ITALIC;
            }
            TTF_SetFontStyle(font, ttfStyle);
        }
        at->second = font;
    }
    return at->second;
}

std::filesystem::path FontSet::Find(const std::filesystem::path& assetsDir) {
    std::error_code ec;
    for (const std::filesystem::path& candidate :
         {assetsDir / "fonts" / "DejaVuSans.ttf", assetsDir / "DejaVuSans.ttf",
          std::filesystem::path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")}) {
        if (std::filesystem::is_regular_file(candidate, ec)) {
            return candidate;
        }
    }
    // An empty path makes the constructor's size query fail, which leaves the set invalid.
    return {};
}

}  // namespace engine::internal
