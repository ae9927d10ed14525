#include "engine/internal/TextureCache.h"

#include <SDL.h>

#include "engine/Texture.h"

namespace engine::internal {

TextureCache::~TextureCache() {
    for (auto& [id, entry] : entries_) {
        if (entry.texture != nullptr) {
            SDL_DestroyTexture(entry.texture);
        }
    }
    if (white_ != nullptr) {
        SDL_DestroyTexture(white_);
    }
}

SDL_Texture* TextureCache::Get(const Texture& texture, long long frame) {
    if (texture.Width() <= 0 || texture.Height() <= 0) {
        return nullptr;
    }
    Entry& entry = entries_[texture.Id()];
    entry.lastUsed = frame;
    const bool sameSize = entry.width == texture.Width() && entry.height == texture.Height();
    if (entry.texture != nullptr && sameSize && entry.version == texture.Version()) {
        return entry.texture;
    }
    if (entry.texture == nullptr || !sameSize) {
        if (entry.texture != nullptr) {
            SDL_DestroyTexture(entry.texture);
        }
        entry.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                          texture.Width(), texture.Height());
        if (entry.texture == nullptr) {
            entries_.erase(texture.Id());
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.width = texture.Width();
        entry.height = texture.Height();
    }
    SDL_UpdateTexture(entry.texture, nullptr, texture.Pixels().data(), texture.Width() * 4);
    entry.version = texture.Version();
    return entry.texture;
}

SDL_Texture* TextureCache::White() {
    if (white_ == nullptr) {
        white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (white_ != nullptr) {
            const Uint32 pixel = 0xFFFFFFFF;
            SDL_UpdateTexture(white_, nullptr, &pixel, 4);
            SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
        }
    }
    return white_;
}

void TextureCache::Trim(long long frame) {
    std::erase_if(entries_, [frame](auto& item) {
        if (frame - item.second.lastUsed <= kKeepFrames) {
            return false;
        }
        if (item.second.texture != nullptr) {
            SDL_DestroyTexture(item.second.texture);
        }
        return true;
    });
}

}  // namespace engine::internal
