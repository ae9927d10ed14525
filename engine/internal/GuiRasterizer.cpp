/*
 * Draws ImGui's output onto a software surface, writing plain triangles straight into its pixels
 * and leaving textured ones to SDL's renderer. Draw first checks that it can handle the whole
 * frame, then walks the commands in order, collecting textured triangles in a batch and flushing
 * it before each plain one. Both paths end in the same pixels, so this flushing is what keeps
 * later shapes on top of earlier ones. Plain triangles go through Take, which snaps their corners,
 * and Triangles::Fill, which blends them row by row.
 */
#include "engine/internal/GuiRasterizer.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/internal/Picture.h"

namespace engine::internal {

namespace {

// A corner after snapping; the colour is kept as floats so that it can be interpolated.
struct Vertex {
    float x, y, u, v;  // pixels; texels
    float c[4];        // r, g, b, a in 0..255
};

// x1 and y1 lie just outside, so x0 == x1 means an empty box.
struct Box {
    int x0, y0, x1, y1;  // half-open
};

// SDL's software renderer puts a triangle's corners on whole pixels and whole texels, cut towards zero.
Vertex Take(const ImDrawVert& in, ImVec2 scale, const GuiRasterizer::Atlas& atlas) {
    // The casts do the cutting: a position of 10.7 becomes 10, and v = 0.51 in an atlas 64 high
    // becomes 32.
    Vertex out{float(int(in.pos.x * scale.x)),
               float(int(in.pos.y * scale.y)),
               float(int(in.uv.x * float(atlas.width))),
               float(int(in.uv.y * float(atlas.height))),
               {}};
    out.c[0] = float(in.col & 0xFF);
    out.c[1] = float((in.col >> 8) & 0xFF);
    out.c[2] = float((in.col >> 16) & 0xFF);
    out.c[3] = float(in.col >> 24);
    return out;
}

// One pixel of a modulated, blended copy onto 0x00RRGGBB, in SDL's own arithmetic.
inline std::uint32_t Blend(std::uint32_t target, unsigned r, unsigned g, unsigned b, unsigned a) {
    if (a == 0) {
        return target;
    }
    // Full alpha skips the scaling. For a source of 100 at alpha 128 over 200: 100 * 128 / 255 =
    // 50, 127 * 200 / 255 = 99, result 149.
    if (a < 255) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
    }
    const unsigned keep = 255 - a;
    const unsigned dr = (target >> 16) & 0xFF;
    const unsigned dg = (target >> 8) & 0xFF;
    const unsigned db = target & 0xFF;
    // The two parts are at most a and 255 - a, so a sum stays within 255 and cannot carry into the
    // next channel. The target's top byte is kept.
    return (target & 0xFF000000u) | ((r + keep * dr / 255) << 16) | ((g + keep * dg / 255) << 8) |
           (b + keep * db / 255);
}

// Fills triangles into the target's 32-bit pixels. It borrows the surface and the atlas, which
// must both outlive it, and relies on the caller's clip box lying within the surface.
class Triangles {
public:
    Triangles(SDL_Surface* target, const GuiRasterizer::Atlas& atlas) : target_(target), atlas_(atlas) {}

    void Fill(const Vertex& p0, const Vertex& p1, const Vertex& p2, const Box& clip) {
        // Twice the signed area, with the sign giving the winding. Zero means no inside, and it
        // would also be the divisor of the planes below.
        const float area = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
        if (area == 0 || !std::isfinite(area)) {
            return;
        }
        const Vertex* p[3] = {&p0, &p1, &p2};
        const float minY = std::min({p0.y, p1.y, p2.y});
        const float maxY = std::max({p0.y, p1.y, p2.y});
        const float minX = std::min({p0.x, p1.x, p2.x});
        const float maxX = std::max({p0.x, p1.x, p2.x});
        // Rows whose centre y + 0.5 lies in [minY, maxY).
        const int rowFrom = std::max(clip.y0, int(std::ceil(minY - 0.5f)));
        // With minY 2 and maxY 5 the rows are 2, 3 and 4. The half-open range gives a row between
        // two stacked triangles to one of them, so translucent edges are not blended twice.
        const int rowTo = std::min(clip.y1, int(std::ceil(maxY - 0.5f)));
        if (rowFrom >= rowTo || int(std::floor(maxX)) < clip.x0 || int(std::ceil(minX)) > clip.x1) {
            return;
        }
        // Attribute planes: value(x, y) = at0 + dx * (x - p0.x) + dy * (y - p0.y).
        float planeDx[6];
        float planeDy[6];
        float base[6];
        auto attribute = [](const Vertex& vertex, int i) {
            return i < 4 ? vertex.c[i] : i == 4 ? vertex.u : vertex.v;
        };
        bool uniform = true;
        // Attributes 0 to 3 are the colour, 4 and 5 are u and v. Corners (0,0), (10,0), (0,10)
        // have area 100; with values 0, 100, 0 the slopes are dx = 100 * 10 / 100 = 10 and dy = 0.
        for (int i = 0; i < 6; ++i) {
            const float a0 = attribute(p0, i);
            const float a1 = attribute(p1, i);
            const float a2 = attribute(p2, i);
            uniform = uniform && a0 == a1 && a0 == a2;
            planeDx[i] = ((a1 - a0) * (p2.y - p0.y) - (a2 - a0) * (p1.y - p0.y)) / area;
            planeDy[i] = ((a2 - a0) * (p1.x - p0.x) - (a1 - a0) * (p2.x - p0.x)) / area;
            base[i] = a0;
        }
        // Flips the edge tests for the opposite winding, so both orientations fill alike.
        const float sign = area > 0 ? 1.0f : -1.0f;
        for (int row = rowFrom; row < rowTo; ++row) {
            const float yc = float(row) + 0.5f;
            // Each edge a -> b keeps the inside where sign * cross >= 0; along the row it bounds x on one
            // side.
            float low = -1e30f;
            float high = 1e30f;
            bool empty = false;
            // Narrows the row to the span [low, high) that lies inside all three edges.
            for (int e = 0; e < 3 && !empty; ++e) {
                const Vertex& a = *p[e];
                const Vertex& b = *p[(e + 1) % 3];
                const Vertex& other = *p[(e + 2) % 3];
                // cross(x) = (b.x - a.x) * (yc - a.y) - (b.y - a.y) * (x - a.x)
                const float slope = -(b.y - a.y) * sign;
                // The cross product rewritten as slope * x + offset, both already multiplied by
                // sign, so inside means a value of at least 0.
                const float offset = ((b.x - a.x) * (yc - a.y) + (b.y - a.y) * a.x) * sign;
                if (slope == 0) {
                    // A horizontal edge: inside above it or below it; on it, inside only as a top edge.
                    if (offset < 0 || (offset == 0 && !(other.y > a.y))) {
                        empty = true;
                    }
                    continue;
                }
                // Where the edge crosses this row. For corners (0,0), (10,0), (0,10) and row 3,
                // the slanted edge has slope -10 and offset 65, so high = 6.5; the left edge gives
                // low = 0.
                const float bound = -offset / slope;
                if (slope > 0) {
                    if (bound > low) {
                        low = bound;
                    }
                } else if (bound < high) {
                    high = bound;
                }
            }
            if (empty) {
                continue;
            }
            // Pixel x is inside when low <= x + 0.5 < high.
            const int from = std::max(clip.x0, int(std::ceil(low - 0.5f)));
            const int to = std::min(clip.x1, int(std::ceil(high - 0.5f)));
            if (from >= to) {
                continue;
            }
            // pitch counts bytes, so the row is found on a byte pointer before the cast to pixels.
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target_->pixels) +
                                                         std::ptrdiff_t(row) * target_->pitch);
            // Same colour and texel at all corners: one source value serves the whole row.
            if (uniform) {
                const unsigned texel = Texel(base[4], base[5]);
                unsigned r, g, b, a;
                Modulate(texel, base[0], base[1], base[2], base[3], r, g, b, a);
                for (int x = from; x < to; ++x) {
                    out[x] = Blend(out[x], r, g, b, a);
                }
                continue;
            }
            // The planes are evaluated at the centre of the row's first pixel; from there each
            // step right adds planeDx.
            const float dx0 = float(from) + 0.5f - p0.x;
            const float dy0 = yc - p0.y;
            float values[6];
            for (int i = 0; i < 6; ++i) {
                values[i] = base[i] + planeDx[i] * dx0 + planeDy[i] * dy0;
            }
            for (int x = from; x < to; ++x) {
                const unsigned texel = Texel(values[4], values[5]);
                unsigned r, g, b, a;
                Modulate(texel, values[0], values[1], values[2], values[3], r, g, b, a);
                out[x] = Blend(out[x], r, g, b, a);
                for (int i = 0; i < 6; ++i) {
                    values[i] += planeDx[i];
                }
            }
        }
    }

private:
    // The atlas pixel at texel coordinates (u, v), as 0xAABBGGRR (bytes r, g, b, a in memory order).
    unsigned Texel(float u, float v) const {
        // Interpolation can land slightly outside the atlas, and the clamp keeps the read within
        // it.
        const int x = std::clamp(int(u), 0, atlas_.width - 1);
        const int y = std::clamp(int(v), 0, atlas_.height - 1);
        const unsigned char* texel =
            atlas_.rgba + (std::size_t(y) * std::size_t(atlas_.width) + std::size_t(x)) * 4;
        return unsigned(texel[0]) | (unsigned(texel[1]) << 8) | (unsigned(texel[2]) << 16) |
               (unsigned(texel[3]) << 24);
    }

    // Clamped before rounding, because a negative float has no defined conversion to unsigned;
    // 254.6 becomes 255.
    static unsigned Channel(float value) { return unsigned(std::clamp(value, 0.0f, 255.0f) + 0.5f); }

    static void Modulate(unsigned texel, float cr, float cg, float cb, float ca, unsigned& r, unsigned& g,
                         unsigned& b, unsigned& a) {
        // A white texel leaves the vertex colour as it is; a texel of 128 with a colour of 200
        // gives 128 * 200 / 255 = 100.
        r = (texel & 0xFF) * Channel(cr) / 255;
        g = ((texel >> 8) & 0xFF) * Channel(cg) / 255;
        b = ((texel >> 16) & 0xFF) * Channel(cb) / 255;
        a = (texel >> 24) * Channel(ca) / 255;
    }

    SDL_Surface* target_;
    const GuiRasterizer::Atlas& atlas_;
};

}  // namespace

// Returns false before a pixel has changed when the frame holds something it cannot draw, so the
// caller can still draw the frame another way.
bool GuiRasterizer::Draw(const ImDrawData& data, SDL_Surface* target, SDL_Renderer* renderer,
                         const Atlas& atlas) {
    if (!Picture::CanDrawOnto(target) || renderer == nullptr || atlas.rgba == nullptr || atlas.width <= 0 ||
        atlas.height <= 0 || data.FramebufferScale.x != 1 || data.FramebufferScale.y != 1) {
        return false;
    }
    // A separate pass over all commands, so a callback or foreign texture late in the list cannot
    // leave the frame half drawn.
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawCmd& command : data.CmdLists[n]->CmdBuffer) {
            if (command.UserCallback != nullptr ||
                (command.TextureId != ImTextureID{} && command.TextureId != atlas.texture)) {
                return false;
            }
        }
    }
    const ImVec2 scale(1, 1);
    const ImVec2 offset = data.DisplayPos;
    const int width = int(data.DisplaySize.x);
    const int height = int(data.DisplaySize.y);
    auto* texture = static_cast<SDL_Texture*>(atlas.texture);
    Triangles triangles(target, atlas);
    std::vector<ImDrawIdx> textured;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& command : list.CmdBuffer) {
            // The clip rectangle as SDL's ImGui backend sets it: cut to the display, whole pixels towards
            // zero.
            const float minX = std::max(0.0f, command.ClipRect.x - offset.x);
            const float minY = std::max(0.0f, command.ClipRect.y - offset.y);
            const float maxX = std::min(float(width), command.ClipRect.z - offset.x);
            const float maxY = std::min(float(height), command.ClipRect.w - offset.y);
            if (maxX <= minX || maxY <= minY) {
                continue;
            }
            // The size is cut from the difference, not from the far edge: 10.6 to 20.4 gives x =
            // 10 and w = 9, ending at 19.
            const SDL_Rect sdlClip{int(minX), int(minY), int(maxX - minX), int(maxY - minY)};
            Box clip{sdlClip.x, sdlClip.y, sdlClip.x + sdlClip.w, sdlClip.y + sdlClip.h};
            // Fill writes pixels with no further bounds check, so its box is also cut to the
            // surface. SDL gets the uncut rectangle.
            clip.x0 = std::max(clip.x0, 0);
            clip.y0 = std::max(clip.y0, 0);
            clip.x1 = std::min(clip.x1, target->w);
            clip.y1 = std::min(clip.y1, target->h);
            if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) {
                continue;
            }
            const ImDrawVert* vertices = list.VtxBuffer.Data + command.VtxOffset;
            const ImDrawIdx* indices = list.IdxBuffer.Data + command.IdxOffset;
            // The command's indices count from VtxOffset, so this is the limit they are tested
            // against.
            const int vertexCount = list.VtxBuffer.Size - int(command.VtxOffset);
            // Textured triangles (glyphs, lines) are small and go through SDL, which samples them its own
            // way; plain ones (panels, fills, their smooth edges) are drawn here.
            auto flushTextured = [&] {
                // An empty batch costs no SDL call, which matters because this runs before each
                // plain triangle.
                if (textured.empty()) {
                    return;
                }
                SDL_RenderSetClipRect(renderer, &sdlClip);
                const auto* base = reinterpret_cast<const char*>(vertices);
                SDL_RenderGeometryRaw(
                    renderer, texture, reinterpret_cast<const float*>(base + offsetof(ImDrawVert, pos)),
                    sizeof(ImDrawVert), reinterpret_cast<const SDL_Color*>(base + offsetof(ImDrawVert, col)),
                    sizeof(ImDrawVert), reinterpret_cast<const float*>(base + offsetof(ImDrawVert, uv)),
                    sizeof(ImDrawVert), vertexCount, textured.data(), int(textured.size()),
                    sizeof(ImDrawIdx));
                // SDL may queue the geometry; it has to reach the surface before the next plain
                // triangle writes there directly.
                SDL_RenderFlush(renderer);
                textured.clear();
            };
            for (unsigned i = 0; i + 2 < command.ElemCount; i += 3) {
                const ImDrawIdx a = indices[i];
                const ImDrawIdx b = indices[i + 1];
                const ImDrawIdx c = indices[i + 2];
                // Skips a triangle that points past the vertex buffer, which neither path could
                // read.
                if (int(a) >= vertexCount || int(b) >= vertexCount || int(c) >= vertexCount) {
                    continue;
                }
                // One shared uv means a single texel for the whole area, so how SDL samples makes
                // no difference.
                const bool plain =
                    vertices[a].uv.x == vertices[b].uv.x && vertices[a].uv.x == vertices[c].uv.x &&
                    vertices[a].uv.y == vertices[b].uv.y && vertices[a].uv.y == vertices[c].uv.y;
                if (!plain) {
                    textured.insert(textured.end(), {a, b, c});
                    continue;
                }
                // Textured triangles that came earlier must be on the surface first, or they would
                // cover this one.
                flushTextured();
                triangles.Fill(Take(vertices[a], scale, atlas), Take(vertices[b], scale, atlas),
                               Take(vertices[c], scale, atlas), clip);
            }
            // The batch holds indices into this command's vertices and needs its clip, so it
            // cannot wait for the next command.
            flushTextured();
        }
    }
    // Null turns clipping off, so the last command's rectangle does not limit later drawing.
    SDL_RenderSetClipRect(renderer, nullptr);
    return true;
}

}  // namespace engine::internal
