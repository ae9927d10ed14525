#pragma once

struct ImDrawData;
struct SDL_Renderer;
struct SDL_Surface;

namespace engine::internal {

// Draws an immediate-mode pass's plain triangles (panels, fills and their smooth edges: one texel of the
// atlas throughout) straight into a software target's pixels (32-bit, 0x00RRGGBB layout), row span by row
// span; textured ones (glyphs, lines) still go through SDL. SDL's software renderer tests every pixel of
// each triangle's bounding box, which makes one rounded panel cost milliseconds; here it costs what it
// covers.
//
// Corners go on whole pixels as SDL puts them; pixels are covered when their centre lies inside a triangle
// (left and top edges inside, right and bottom edges outside, so triangles sharing an edge never blend
// twice); colours and texture coordinates are interpolated across the triangle, the texture sampled at the
// nearest texel and modulated by the colour, and the result blended as SDL blends a modulated copy.
class GuiRasterizer {
public:
    // The font atlas every command of the pass draws with: `texture` is its id in the pass, `rgba` its
    // pixels. Any other texture, or a user callback, is refused.
    struct Atlas {
        void* texture = nullptr;
        const unsigned char* rgba = nullptr;
        int width = 0;
        int height = 0;
    };

    // `renderer` draws into `target`. False, drawing nothing, when the target or the pass is not one this
    // can draw.
    static bool Draw(const ImDrawData& data, SDL_Surface* target, SDL_Renderer* renderer, const Atlas& atlas);
};

}  // namespace engine::internal
