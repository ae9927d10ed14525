#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Math.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;
struct SDL_FRect;

namespace engine {

class App;
class Image;
class InputField;
class Log;
class Object;
class Text;
class Texture;
namespace internal {
class FontSet;
class Picture;
class PictureCache;
class TextCache;
class TextureCache;
}  // namespace internal

// Draws the retained UI of an App's loaded scenes with an SDL renderer: the window's, or headless a
// software renderer over pixels in memory. Canvases in their draw order, each tree depth first; on each
// element its Image (sprite or plain colour, tinted, rotated about its pivot), then its Text (DejaVu Sans,
// wrapped at the element's width, shrunk to fit with bestFit, lines allowed to run past the bottom). A
// RectMask clips what lies below it. Rendered texts and uploaded sprites are cached, so a frame that shows
// what the last one showed renders no text. The control with the keyboard focus, while it shows, gets a
// ring in its focusRingColor just outside its rectangle.
//
// Two paths draw, and they must put the same pixels on screen. One is SDL's own calls (fills, copies,
// turned copies), all a GPU renderer has. The other, on a software renderer's pixels (SetPixelTarget),
// writes plain rectangles, translucent fills and unturned pictures and texts straight into them, repeating
// SDL's rounding of edges, its scaling and its blending to the last bit. A change to how either draws is
// a change to both. The tests that hold them together:
//   PictureDraws.AsSdlsSoftwareRendererDraws (tests/engine/internal/PictureTest.cpp): direct copies,
//     scaled, tinted and clipped, against SDL's;
//   TranslucentRectangle.BlendsAsSdlFillsIt (tests/engine/RendererTest.cpp): direct blended fills;
//   ScreenClear.BlackWhereNothingCoversTheScreenAfterAFullScreenPicture (same file): the put-off clear.
// Signature reads what Draw reads, and the two change together: tests/engine/WindowBackendTest.cpp checks
// the frames a window skips and presents by it. The layout check (tests/scenes/LayoutCheckTest.cpp)
// measures every screen's texts with this renderer and leaves its pictures in the build folder's layout/,
// to compare before and after a change to drawing.
class Renderer {
public:
    struct Stats {
        int images = 0;
        int texts = 0;
        long long textRenders = 0;  // since the renderer was made
        std::size_t cachedTexts = 0;
    };

    // `fontFile` may be empty or unreadable: texts are then not drawn (logged once).
    Renderer(SDL_Renderer* target, Log& log, const std::filesystem::path& fontFile);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to black (the letter-box colour) and draws the UI for a screen of `screen` pixels.
    void Draw(App& app, Vec2 screen);
    // A digest of everything Draw would read now (what shows, where, in which colours and texts, the caret's
    // blink, the focus ring): equal digests draw equal pictures, so a window may skip a frame that shows
    // what it already shows. Costs a walk of the scenes, no drawing.
    static std::uint64_t Signature(App& app, Vec2 screen);
    // The pixels a software renderer draws into, or null (a GPU renderer). With them, clears, plain
    // rectangles and pictures that do not turn are written directly, pictures from copies already scaled
    // and tinted to their size on screen: SDL's software fills, scaled copies and tinted copies go through
    // slow general paths that cost most of a frame at 1080 x 1920.
    void SetPixelTarget(SDL_Surface* pixels) { pixels_ = pixels; }
    // The target's pixels as they are now, `size` pixels from the top-left corner.
    std::unique_ptr<Texture> ReadPixels(Vec2 size) const;
    Stats LastStats() const { return stats_; }

    // How a Text element lays out with the real font on a screen of `screen` pixels: its box (x, y: the
    // top-left corner) and the size of what it draws, its lines at the size bestFit chose, before any scale.
    struct TextExtent {
        Rect box;
        int width = 0;
        int height = 0;
        int fontPixels = 0;
    };
    TextExtent MeasureText(const Text& text, Vec2 screen);

private:
    struct Clip {
        bool on = false;
        int x = 0, y = 0, width = 0, height = 0;
    };
    void DrawObject(App& app, Object& object, float parentAngle, Clip clip);
    // An element's picture over its `element` rectangle (screen pixels): its sprite, or a plain rectangle
    // of its colour, turned by `angle` degrees counter-clockwise.
    void DrawImage(const Image& image, const Rect& element, float angle);
    // An element's text, laid out in its box of `localSize` reference units and drawn scaled by `scale`
    // (its punch) from the element's corner.
    void DrawText(const Text& text, Vec2 localSize, Vec2 scale, const Rect& element, float angle);
    // The clip that a RectMask over `element` leaves to what lies below it, inside `clip`.
    static Clip Masked(const Clip& clip, const Rect& element);
    // A plain rectangle of `color`, straight into the pixels where it can be, else by SDL.
    void FillRect(const SDL_FRect& rect, Color color);
    void ApplyClip(const Clip& clip);
    void DrawFocusRing(const Rect& element, Color color);
    // An input field's frame, and while it has the keyboard its selection and caret.
    void DrawField(const InputField& field, Clip clip);
    // A focused field's selection and its blinking caret, placed by the width of the text before them.
    void DrawCaret(const InputField& field, Clip clip);
    // Pixels of one unwrapped line of `text` in the style's font and size.
    int LineWidth(const Text& style, const std::string& text);
    float CaretWidth() const;
    // How far left a focused field's left-aligned text is moved (pixels) so that its caret stays inside the
    // text's box, as a desktop's field scrolls; 0 for any other text.
    float FieldShift(const Object& textObject);
    // A plain rectangle written straight into the target's pixels, as SDL would fill it; false when it must
    // go through SDL.
    bool FillDirect(const SDL_FRect& rect, Color color);
    bool BlendDirect(const SDL_FRect& rect, Color color);
    // Cuts the pixel rectangle [x0, x1) x [y0, y1) to the clip rectangle in force and to the target.
    void CutToDrawable(int& x0, int& y0, int& x1, int& y1) const;
    // Whether pictures can be drawn straight into the target's pixels (32-bit, 0x00RRGGBB layout).
    bool DrawsDirect() const;
    // `source` (cut to its area, scaled to `drawn` and tinted with 0xRRGGBBAA `tint`) written straight into
    // the target's pixels, where SDL would have put it.
    void DrawPicture(const internal::Picture* source, std::uint64_t sourceId, std::uint64_t sourceVersion,
                     const SDL_Rect& area, const SDL_FRect& drawn, std::uint32_t tint);
    // The frame's clear is put off until something draws, and skipped when an opaque picture covers the
    // whole target first.
    void ClearIfPending();
    void Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& drawn, const Object& object,
              const Rect& element, double angle);

    SDL_Renderer* target_;
    SDL_Surface* pixels_ = nullptr;
    std::unique_ptr<internal::FontSet> fonts_;
    std::unique_ptr<internal::TextCache> texts_;
    std::unique_ptr<internal::TextureCache> textures_;
    std::unique_ptr<internal::PictureCache> pictures_;
    Vec2 screen_;
    float canvasScale_ = 1;
    double now_ = 0;
    long long frame_ = 0;
    Clip applied_;
    bool clearPending_ = false;
    Stats stats_;
};

}  // namespace engine
