/*
 * Paints an App's canvases by walking their object trees depth first, parents before children.
 * Unturned pictures and plain fills go straight into the target surface's pixels when its format
 * allows; the rest goes through SDL, so direct drawing first flushes what SDL has queued. Both
 * routes share the clip in applied_ and the delayed clear in clearPending_, which has to be
 * settled before anything is painted. Draw sets up this per-frame state, and the drawing methods
 * rely on it. Signature walks the same trees without painting and digests what would be drawn, so
 * two frames can be compared cheaply.
 */
#include "engine/Renderer.h"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/internal/FontSet.h"
#include "engine/internal/Picture.h"
#include "engine/internal/PictureCache.h"
#include "engine/internal/TextCache.h"
#include "engine/internal/TextureCache.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Values outside 0 to 1 are clamped, and the rest round to the nearest step: 0.5 gives 127.5 and
// so 128.
Uint8 Channel(float value) {
    return Uint8(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

// Red goes in the highest byte and alpha in the lowest, so opaque red is 0xFF0000FF and opaque
// white is 0xFFFFFFFF.
std::uint32_t Rgba(Color color) {
    return (std::uint32_t{Channel(color.r)} << 24) | (std::uint32_t{Channel(color.g)} << 16) |
           (std::uint32_t{Channel(color.b)} << 8) | Channel(color.a);
}

// SDL keeps both modulations on the texture until they are set again. A cached texture may serve
// several images, so it has to be tinted anew before each copy.
void Tint(SDL_Texture* texture, Color color) {
    SDL_SetTextureColorMod(texture, Channel(color.r), Channel(color.g), Channel(color.b));
    SDL_SetTextureAlphaMod(texture, Channel(color.a));
}

// Where the element turns: its pivot, relative to the drawn rectangle's corner.
SDL_FPoint PivotIn(const Object& object, const Rect& element, const SDL_FRect& drawn) {
    Vec2 pivot{0.5f, 0.5f};
    if (const auto* layout = object.GetComponent<RectTransform>()) {
        pivot = layout->pivot;
    }
    // The pivot counts upwards and the screen downwards, hence 1 - pivot.y. Subtracting the drawn
    // corner matters when the picture is smaller than its element: a 50 pixel picture at x 25 in a
    // 100 pixel element with a centred pivot turns about 50 - 25 = 25, its own middle.
    return {element.x + element.width * pivot.x - drawn.x,
            element.y + element.height * (1 - pivot.y) - drawn.y};
}

// Texts' pictures go by ids of their own among the textures' levels.
constexpr std::uint64_t kTextPictures = std::uint64_t(1) << 63;

constexpr double kCaretBlinkSeconds = 0.5;
// The focus ring's width and its gap from the control, in reference units.
constexpr float kFocusRingWidth = 8;
constexpr float kFocusRingGap = 4;

// The one rule for placing something in a box by a TextAnchor, a 3 x 3 grid: its column (0 left, 1 centre,
// 2 right) and its row (0 top, 1 middle, 2 bottom, screen rows growing downwards).
int ColumnOf(TextAnchor anchor) {
    // Relies on the anchors being numbered row by row from the top left: 5 is column 2, row 1.
    return int(anchor) % 3;
}

int RowOf(TextAnchor anchor) {
    return int(anchor) / 3;
}

// Where something `size` pixels long starts along one axis of a box that runs from `start` for `space`
// pixels, placed at `place` (a column or a row of the grid); before the box's start when it is the longer.
float AnchorStart(int place, float start, float space, float size) {
    // With start 0 and space 100, a size of 40 starts at 0, 30 or 60, and a size of 140 at 0, -20
    // or -40.
    return place == 0 ? start : place == 1 ? start + (space - size) / 2 : start + space - size;
}

// The largest rectangle of width / height `aspect` that fits in `box`, centred in it.
SDL_FRect Fitted(const SDL_FRect& box, float aspect) {
    float width = box.w;
    float height = width / aspect;
    // The full width is tried first, and the height limits it when that is too tall. A 200 x 100
    // box with aspect 1 would need a height of 200, so the result is 100 x 100, starting 50 pixels
    // in.
    if (height > box.h) {
        height = box.h;
        width = height * aspect;
    }
    return {AnchorStart(1, box.x, box.w, width), AnchorStart(1, box.y, box.h, height), width, height};
}

// Where the sprite's `area` of `pixels` lies in the texture's level `level` (each level half the size of
// the one before, rounded up): cut to whole pixels of that level, at least one wide and high.
SDL_Rect LevelArea(const Texture& pixels, const SpriteRect& area, int level) {
    if (level <= 0) {
        return {area.x, area.y, area.width, area.height};
    }
    // Adding (1 << level) - 1 before the shift rounds up: a width of 5 gives 3 at level 1 and 2 at
    // level 2.
    const int levelWidth = std::max(1, (pixels.Width() + (1 << level) - 1) >> level);
    const int levelHeight = std::max(1, (pixels.Height() + (1 << level) - 1) >> level);
    SDL_Rect source;
    // A small sprite at the far edge could shrink to nothing or fall outside the level. In a
    // texture 5 wide, a sprite at x 4 of width 1 becomes x 2, width 1 at level 1, the last of its
    // 3 columns.
    source.x = std::min(area.x >> level, levelWidth - 1);
    source.y = std::min(area.y >> level, levelHeight - 1);
    source.w = std::clamp(area.width >> level, 1, levelWidth - source.x);
    source.h = std::clamp(area.height >> level, 1, levelHeight - source.y);
    return source;
}

// What a Text asks of the text cache for a box of `localSize` reference units at `scale` pixels a unit.
internal::TextRequest RequestFor(const Text& text, Vec2 localSize, float scale) {
    internal::TextRequest request;
    request.text = text.text;
    request.style = text.fontStyle;
    // Sizes become whole pixels and never less than 1: size 20 at scale 1.5 asks for 30.
    request.pixels = std::max(1, int(std::lround(float(text.fontSize) * scale)));
    request.wrap = text.wrap;
    request.bestFit = text.bestFit;
    request.minPixels = std::max(1, int(std::lround(float(text.bestFitMinSize) * scale)));
    request.maxPixels = std::max(1, int(std::lround(float(text.bestFitMaxSize) * scale)));
    request.boxWidth = std::max(0, int(std::lround(localSize.x * scale)));
    request.boxHeight = std::max(0, int(std::lround(localSize.y * scale)));
    request.lineSpacing = text.lineSpacing;
    // Just the column goes into the request. The row does not change the laid-out picture, it
    // moves it, and DrawText does that.
    request.column = ColumnOf(text.alignment);
    request.rgba = Rgba(text.color);
    return request;
}

// `count` 32-bit pixels, each byte b turned into b * keep / 255 + added (x / 255 exactly as (x + 1 + x / 256)
// / 256 for x up to 255 * 255), four pixels at a time where SSE2 is there.
void BlendRow(Uint8* bytes, int count, const std::uint16_t keep[4], const std::uint16_t added[4]) {
    // Both loops share x. With 10 pixels the SSE2 loop handles 8 and the plain loop below the last
    // 2; without SSE2 the plain loop does them all.
    int x = 0;
#if defined(__SSE2__)
    // Each register holds eight 16-bit lanes, which is two pixels, so the four factors appear
    // twice.
    const __m128i keeps = _mm_setr_epi16(short(keep[0]), short(keep[1]), short(keep[2]), short(keep[3]),
                                         short(keep[0]), short(keep[1]), short(keep[2]), short(keep[3]));
    const __m128i adds = _mm_setr_epi16(short(added[0]), short(added[1]), short(added[2]), short(added[3]),
                                        short(added[0]), short(added[1]), short(added[2]), short(added[3]));
    const __m128i one = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    auto blend = [&](__m128i wide) {
        // Nothing here overflows an unsigned 16-bit lane: the largest product is 255 * 255 =
        // 65025, and adding 1 and 65025 >> 8 = 254 gives 65280. The shifts must be the logical
        // ones, as such values would be negative when read as signed.
        const __m128i product = _mm_mullo_epi16(wide, keeps);
        const __m128i divided =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, one), _mm_srli_epi16(product, 8)), 8);
        return _mm_add_epi16(divided, adds);
    };
    for (; x + 4 <= count; x += 4) {
        auto* at = reinterpret_cast<__m128i*>(bytes + size_t(x) * 4);
        const __m128i pixels = _mm_loadu_si128(at);
        // Interleaving with zero widens the bytes to 16 bits, two pixels in each half; the pack
        // below narrows them back in the same order.
        const __m128i low = blend(_mm_unpacklo_epi8(pixels, zero));
        const __m128i high = blend(_mm_unpackhi_epi8(pixels, zero));
        _mm_storeu_si128(at, _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x) {
        for (int c = 0; c < 4; ++c) {
            Uint8& byte = bytes[size_t(x) * 4 + size_t(c)];
            const unsigned product = unsigned(byte) * keep[c];
            // The cast needs a sum of at most 255, which the caller ensures by choosing keep and
            // added to match. For byte 200, keep 127 and added 50 the product is 25400, the
            // division gives 99 and the result is 149.
            byte = Uint8(((product + 1 + (product >> 8)) >> 8) + added[c]);
        }
    }
}

// A 64-bit digest of the values fed to it in order (each word mixed as splitmix64 finishes its numbers).
class Digest {
public:
    void Word(std::uint64_t value) {
        // The state so far goes into every mix, so the same words in another order give another
        // digest.
        std::uint64_t z = (state_ ^ value) + 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        state_ = z ^ (z >> 31);
    }
    // Digests the bit pattern, so 0 and -0 count as different although they compare equal.
    void Float(float value) { Word(std::bit_cast<std::uint32_t>(value)); }
    void Colour(Color color) {
        Float(color.r);
        Float(color.g);
        Float(color.b);
        Float(color.a);
    }
    void Area(const Rect& rect) {
        Float(rect.x);
        Float(rect.y);
        Float(rect.width);
        Float(rect.height);
    }
    void Chars(std::string_view text) {
        // The length goes in first so that neighbouring texts cannot run together: "ab" then "c"
        // digests differently from "a" then "bc".
        Word(text.size());
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            word = (word << 8) | static_cast<unsigned char>(text[i]);
            if (i % 8 == 7) {
                Word(word);
                word = 0;
            }
        }
        // Holds the last 0 to 7 characters. It is mixed in even when it is 0, which is harmless
        // because the length is already part of the digest.
        Word(word);
    }
    template <class T>
    void Address(const T* pointer) {
        // The pointer's value stands for identity; nothing it points at is read.
        Word(reinterpret_cast<std::uintptr_t>(pointer));
    }
    std::uint64_t Value() const { return state_; }

private:
    std::uint64_t state_ = 0;
};

// What of an object is drawn: its picture and its text when they are on (a text only when it has one), and
// whether it clips what lies below it.
struct DrawnParts {
    const Image* image = nullptr;
    const Text* text = nullptr;
    bool masks = false;
};

DrawnParts DrawnPartsOf(const Object& object) {
    // Used by both DigestObject and DrawObject, so the two agree on what counts as drawn. An image
    // or a text has to be enabled, while a RectMask counts by being there.
    DrawnParts parts;
    if (const auto* image = object.GetComponent<Image>(); image != nullptr && image->enabled) {
        parts.image = image;
    }
    if (const auto* text = object.GetComponent<Text>();
        text != nullptr && text->enabled && !text->text.empty()) {
        parts.text = text;
    }
    parts.masks = object.GetComponent<RectMask>() != nullptr;
    return parts;
}

// On during the first half of a one-second cycle: it shows at 0.3 s, hides at 0.7 s and shows
// again at 1.2 s.
bool CaretShows(double now) {
    return std::fmod(now, 2 * kCaretBlinkSeconds) < kCaretBlinkSeconds;
}

// What DrawObject (with the DrawImage, DrawText, DrawField and DrawCaret it calls) reads of `object` and its
// children, in its order. The two change together.
void DigestObject(App& app, const Object& object, float parentAngle, double now, Digest& digest) {
    // A hidden object leaves a single 0 and its subtree is skipped, just as DrawObject skips it,
    // so changes below a hidden object do not alter the digest.
    if (!object.ActiveSelf() || object.DestroyRequested()) {
        digest.Word(0);
        return;
    }
    digest.Address(&object);
    const float angle = parentAngle + object.transform.rotationZ;
    const auto [image, text, masks] = DrawnPartsOf(object);
    // One bit for each part, so an image with a mask and no text gives 5. It also tells which of
    // the values below follow.
    digest.Word(std::uint64_t(image != nullptr) | std::uint64_t(text != nullptr) << 1 |
                std::uint64_t(masks) << 2);
    // Objects that draw nothing skip the placement. Their rotation still reaches the children
    // through angle.
    if (image != nullptr || text != nullptr || masks) {
        const RectTransform::Placement place = RectTransform::Place(object);
        digest.Area(place.rect);
        digest.Float(place.scale.x);
        digest.Float(place.scale.y);
        digest.Float(place.localSize.x);
        digest.Float(place.localSize.y);
        digest.Float(angle);
    }
    if (image != nullptr) {
        digest.Colour(image->DrawColor());
        digest.Word(image->preserveAspect);
        const Texture* pixels = image->sprite != nullptr ? image->sprite->GetTexture().get() : nullptr;
        digest.Word(pixels != nullptr ? pixels->Id() : 0);
        if (pixels != nullptr) {
            // Id and version go in together, as DrawPicture hands both to the picture cache.
            digest.Word(pixels->Version());
            const SpriteRect r = image->sprite->Rect();
            // The cast to 32 unsigned bits keeps a negative coordinate in its own half; sign
            // extension would otherwise overwrite the other one.
            digest.Word(std::uint64_t(std::uint32_t(r.x)) << 32 | std::uint32_t(r.y));
            digest.Word(std::uint64_t(std::uint32_t(r.width)) << 32 | std::uint32_t(r.height));
        }
    }
    if (text != nullptr) {
        digest.Chars(text->text);
        digest.Colour(text->color);
        digest.Word(std::uint64_t(text->fontSize) << 32 | std::uint32_t(text->fontStyle));
        // The two flags take the lowest bits and the alignment sits above them: alignment 4 with
        // wrap on and best fit off gives 16 + 2 = 18.
        digest.Word(std::uint64_t(text->alignment) << 2 | std::uint64_t(text->wrap) << 1 |
                    std::uint64_t(text->bestFit));
        digest.Word(std::uint64_t(std::uint32_t(text->bestFitMinSize)) << 32 |
                    std::uint32_t(text->bestFitMaxSize));
        digest.Float(text->lineSpacing);
    }
    // What DrawField draws: every field's frame, and a focused one's selection and caret (whose place also
    // scrolls the field's text).
    if (const auto* field = object.GetComponent<InputField>()) {
        digest.Colour(field->CurrentFrameColor());
        digest.Float(field->frameWidth);
    }
    if (const auto* field = object.GetComponent<InputField>();
        field != nullptr && field->IsFocused() && field->textComponent != nullptr) {
        const Text& shown = *field->textComponent;
        // The caret's phase goes in rather than the time, so an otherwise still field changes the
        // digest twice a second and not on every call.
        digest.Word(CaretShows(now) ? 2 : 1);
        digest.Word(field->CaretPosition());
        digest.Word(std::uint64_t(field->SelectionStart()) << 32 | std::uint32_t(field->SelectionEnd()));
        digest.Colour(field->selectionColor);
        digest.Chars(shown.text);
        digest.Colour(shown.color);
        digest.Word(std::uint64_t(shown.fontSize) << 32 | std::uint64_t(shown.alignment) << 4 |
                    std::uint32_t(shown.fontStyle));
        digest.Area(RectTransform::Place(shown.GetObject()).rect);
    }
    // Child order matters as well, because later siblings are painted over earlier ones.
    for (const Object* child : object.Children()) {
        DigestObject(app, *child, angle, now, digest);
    }
    digest.Word(1);  // the end of the children
    if (const auto* control = object.GetComponent<Selectable>();
        control != nullptr && control == app.GetEventSystem().Focused() &&
        app.GetEventSystem().FocusShown() && control->IsInteractable()) {
        digest.Colour(control->focusRingColor);
        digest.Area(RectTransform::Place(object).rect);
    }
}

}  // namespace

// Equal results mean, collisions of the 64-bit digest aside, that both calls would draw the same
// picture. The screen size goes in because the same trees are scaled differently on another size.
// The time is read here and not taken from now_, so this can be called before Draw and leaves the
// renderer's frame state alone.
std::uint64_t Renderer::Signature(App& app, Vec2 screen) {
    Digest digest;
    digest.Float(screen.x);
    digest.Float(screen.y);
    const double now = app.GetTime().Now();
    for (Canvas* canvas : app.GetEventSystem().CanvasesInDrawOrder()) {
        DigestObject(app, canvas->GetObject(), 0, now, digest);
    }
    return digest.Value();
}

// The text cache is built from *fonts_, so fonts_ has to be initialised before texts_. The order
// in which the members are declared decides that, not the order of this list. A font that cannot
// be used is logged and the renderer still works for everything but texts.
Renderer::Renderer(SDL_Renderer* target, Log& log, const std::filesystem::path& fontFile)
    : target_(target),
      fonts_(std::make_unique<internal::FontSet>(fontFile)),
      texts_(std::make_unique<internal::TextCache>(target, *fonts_)),
      textures_(std::make_unique<internal::TextureCache>(target)),
      pictures_(std::make_unique<internal::PictureCache>()) {
    if (!fonts_->Valid()) {
        log.Error("Renderer: no usable font at \"" + fontFile.string() + "\"; texts will not be drawn");
    }
}

// Defined here, where the internal types are complete, because the unique_ptr members need that to
// delete them.
Renderer::~Renderer() = default;

void Renderer::Draw(App& app, Vec2 screen) {
    ++frame_;
    screen_ = screen;
    canvasScale_ = Canvas::ScaleFactor(screen);
    // Read once, so one moment decides the caret for the whole frame.
    now_ = app.GetTime().Now();
    stats_ = {};

    // SDL's clip and its record in applied_ are reset together. ApplyClip skips calls by comparing
    // with that record, so a mismatch would leave a wrong clip in force.
    SDL_RenderSetClipRect(target_, nullptr);
    applied_ = {};
    // The clear is put off in the hope that an opaque picture or fill covers the whole target
    // first and makes it needless.
    clearPending_ = true;
    for (Canvas* canvas : app.GetEventSystem().CanvasesInDrawOrder()) {
        DrawObject(app, canvas->GetObject(), 0, {});
    }
    SDL_RenderSetClipRect(target_, nullptr);
    applied_ = {};
    // If nothing was painted, the target still has to turn black instead of keeping the last
    // frame.
    ClearIfPending();

    // The caches are trimmed on frames 60, 120 and so on, after drawing, when no picture of this
    // frame is still in use.
    if (frame_ % 60 == 0) {
        texts_->Trim(frame_);
        textures_->Trim(frame_);
        pictures_->Trim(frame_);
    }
    stats_.textRenders = texts_->Renders();
    stats_.cachedTexts = texts_->Size();
}

void Renderer::ClearIfPending() {
    if (!clearPending_) {
        return;
    }
    // Lowered before the fill, because FillDirect calls this method again and would otherwise
    // recurse without end.
    clearPending_ = false;
    const Clip kept = applied_;
    // The black fill has to reach the whole surface, so the current clip is dropped for its
    // duration. FillDirect looks at applied_ and not at SDL's clip, which is why restoring the
    // record is enough on the direct path.
    applied_ = {};
    // Without a surface the rectangle is empty and FillDirect returns false, which leads to SDL's
    // own clear.
    if (!FillDirect(SDL_FRect{0, 0, float(pixels_ != nullptr ? pixels_->w : 0),
                              float(pixels_ != nullptr ? pixels_->h : 0)},
                    Color::Black())) {
        SDL_RenderSetClipRect(target_, nullptr);
        SDL_SetRenderDrawColor(target_, 0, 0, 0, 255);
        SDL_RenderClear(target_);
        // The record has to say "no clip", as SDL now does, or ApplyClip would take the kept clip
        // for already set and skip it.
        applied_ = {};
        ApplyClip(kept);
        return;
    }
    applied_ = kept;
}

bool Renderer::DrawsDirect() const {
    return internal::Picture::CanDrawOnto(pixels_);
}

// Paints an unturned picture straight into the surface: the cache supplies a copy of `area`
// already scaled to the whole-pixel size and tinted, and that copy is drawn inside the current
// clip. Needs a surface, which callers make sure of by asking DrawsDirect first.
void Renderer::DrawPicture(const internal::Picture* source, std::uint64_t sourceId,
                           std::uint64_t sourceVersion, const SDL_Rect& area, const SDL_FRect& drawn,
                           std::uint32_t tint) {
    // SDL's software renderer cuts a copy's rectangle to whole pixels towards zero.
    const int x = int(drawn.x);
    const int y = int(drawn.y);
    const int width = int(drawn.w);
    const int height = int(drawn.h);
    if (source == nullptr || width <= 0 || height <= 0) {
        return;
    }
    // Starts from the whole surface and cuts it by the current clip. An empty result gets a width
    // or height of 0 and is caught by the test below.
    int clipX0 = 0, clipY0 = 0, clipX1 = pixels_->w, clipY1 = pixels_->h;
    CutToDrawable(clipX0, clipY0, clipX1, clipY1);
    const internal::Picture::Area clip{clipX0, clipY0, std::max(0, clipX1 - clipX0),
                                       std::max(0, clipY1 - clipY0)};
    if (x >= clip.x + clip.width || y >= clip.y + clip.height || x + width <= clip.x ||
        y + height <= clip.y) {
        return;  // nothing of it shows: no copy is made
    }
    const internal::Picture* picture = pictures_->Sized(
        *source, sourceId, sourceVersion, {area.x, area.y, area.w, area.h}, width, height, tint, frame_);
    if (picture == nullptr) {
        return;
    }
    // An opaque picture that reaches past all four edges, with no clip in the way, replaces each
    // pixel of the target, so the clear can be dropped. A 1920 x 1080 background at 0, 0 on a
    // surface of that size does this.
    const bool coversTarget = picture->Opaque() && clip.x == 0 && clip.y == 0 && clip.width == pixels_->w &&
                              clip.height == pixels_->h && x <= 0 && y <= 0 && x + width >= pixels_->w &&
                              y + height >= pixels_->h;
    if (coversTarget) {
        clearPending_ = false;
    }
    ClearIfPending();
    SDL_RenderFlush(target_);  // what SDL still holds is drawn first
    picture->DrawOnto(static_cast<std::uint32_t*>(pixels_->pixels), pixels_->pitch, x, y, clip);
}

// Draws a texture through SDL under the clip already applied. The angle is in SDL's clockwise
// degrees, so callers negate the UI's angle, and a null source means the whole texture.
void Renderer::Copy(SDL_Texture* texture, const SDL_Rect* source, const SDL_FRect& drawn,
                    const Object& object, const Rect& element, double angle) {
    ClearIfPending();
    // The software renderer turns every rotated copy into scratch surfaces; most elements do not turn.
    if (angle == 0) {
        SDL_RenderCopyF(target_, texture, source, &drawn);
        return;
    }
    const SDL_FPoint pivot = PivotIn(object, element, drawn);
    SDL_RenderCopyExF(target_, texture, source, &drawn, angle, &pivot, SDL_FLIP_NONE);
}

// Shrinks the rectangle, whose right and bottom edges are exclusive, to the clip and then to the
// surface, so that direct writes stay inside its memory. The span 0 to 100 with a clip from 80 to
// 130 becomes 80 to 100. Nothing left shows as x0 >= x1 or y0 >= y1, which callers have to test.
void Renderer::CutToDrawable(int& x0, int& y0, int& x1, int& y1) const {
    if (applied_.on) {
        x0 = std::max(x0, applied_.x);
        y0 = std::max(y0, applied_.y);
        x1 = std::min(x1, applied_.x + applied_.width);
        y1 = std::min(y1, applied_.y + applied_.height);
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, pixels_->w);
    y1 = std::min(y1, pixels_->h);
}

// Returns true when the fill is dealt with, even if clipping left nothing of it, and false when
// the caller has to paint through SDL. Colours that are not opaque go to BlendDirect.
bool Renderer::FillDirect(const SDL_FRect& rect, Color color) {
    if (color.a < 1) {
        return BlendDirect(rect, color);
    }
    // The loop below writes 32-bit values into plain memory, so other pixel sizes and surfaces
    // that need locking are left to SDL.
    if (pixels_ == nullptr || pixels_->format->BytesPerPixel != 4 || SDL_MUSTLOCK(pixels_)) {
        return false;
    }
    // Edges round as SDL rounds them, so direct and SDL fills meet without gaps.
    int x0 = int(std::lround(rect.x));
    int y0 = int(std::lround(rect.y));
    // The far edge is rounded from the sum, not from the width: 10.4 plus 10.2 ends at 21, exactly
    // where a neighbour starting at 20.6 begins.
    int x1 = int(std::lround(rect.x + rect.w));
    int y1 = int(std::lround(rect.y + rect.h));
    CutToDrawable(x0, y0, x1, y1);
    if (x0 == 0 && y0 == 0 && x1 == pixels_->w && y1 == pixels_->h) {
        clearPending_ = false;  // this fill replaces every pixel the clear would have set
    }
    ClearIfPending();
    SDL_RenderFlush(target_);  // what SDL still holds is drawn first
    if (x0 >= x1 || y0 >= y1) {
        return true;
    }
    // Mapped once into the surface's own channel order, then repeated along the rows.
    const Uint32 value = SDL_MapRGB(pixels_->format, Channel(color.r), Channel(color.g), Channel(color.b));
    for (int y = y0; y < y1; ++y) {
        // The pitch counts bytes and may be larger than the width times 4, so each row's start is
        // found in bytes before the cast.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels_->pixels) +
                                              size_t(y) * size_t(pixels_->pitch));
        std::fill(row + x0, row + x1, value);
    }
    return true;
}

bool Renderer::BlendDirect(const SDL_FRect& rect, Color color) {
    if (!DrawsDirect() || SDL_BYTEORDER != SDL_LIL_ENDIAN) {
        return false;  // the rows are blended byte by byte, blue first
    }
    // SDL's blended fill: edges cut towards zero, at least one pixel wide, and each channel
    // d * (255 - a) / 255 + c * a / 255.
    int x0 = int(rect.x);
    int y0 = int(rect.y);
    int x1 = x0 + std::max(1, int(rect.w));
    int y1 = y0 + std::max(1, int(rect.h));
    CutToDrawable(x0, y0, x1, y1);
    // The clear cannot be skipped here, however large the rectangle: blending reads the pixels
    // below, and they have to be black rather than left from the last frame.
    ClearIfPending();
    SDL_RenderFlush(target_);
    if (x0 >= x1 || y0 >= y1) {
        return true;
    }
    // Per byte of a pixel (B, G, R, then the alpha byte kept as it is): d * keep / 255 + added.
    const unsigned alpha = Channel(color.a);
    // At alpha 128 a white fill has keep 127 and added 128, so a black byte becomes 128 and a
    // white one stays 255. The two shares never add up to more than 255, as BlendRow requires.
    const std::uint16_t keep[4] = {std::uint16_t(255 - alpha), std::uint16_t(255 - alpha),
                                   std::uint16_t(255 - alpha), 255};
    const std::uint16_t added[4] = {std::uint16_t(Channel(color.b) * alpha / 255),
                                    std::uint16_t(Channel(color.g) * alpha / 255),
                                    std::uint16_t(Channel(color.r) * alpha / 255), 0};
    for (int y = y0; y < y1; ++y) {
        auto* row = static_cast<Uint8*>(pixels_->pixels) + size_t(y) * size_t(pixels_->pitch);
        BlendRow(row + size_t(x0) * 4, x1 - x0, keep, added);
    }
    return true;
}

void Renderer::ApplyClip(const Clip& clip) {
    // Two clips that are both off count as equal whatever rectangle they carry. Skipping the
    // repeat saves an SDL call for neighbouring objects under the same mask.
    if (clip.on == applied_.on &&
        (!clip.on || (clip.x == applied_.x && clip.y == applied_.y && clip.width == applied_.width &&
                      clip.height == applied_.height))) {
        return;
    }
    applied_ = clip;
    if (!clip.on) {
        SDL_RenderSetClipRect(target_, nullptr);
        return;
    }
    // SDL reads an empty clip rectangle as "no clipping"; one pixel off screen clips everything instead.
    const SDL_Rect rect = clip.width > 0 && clip.height > 0
                              ? SDL_Rect{clip.x, clip.y, clip.width, clip.height}
                              : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(target_, &rect);
}

// What this reads, DigestObject digests: a change here that it does not see would leave a window showing an
// old frame.
void Renderer::DrawObject(App& app, Object& object, float parentAngle, Clip clip) {
    // An inactive object hides its whole subtree, and one waiting to be destroyed is already left
    // out.
    if (!object.ActiveSelf() || object.DestroyRequested()) {
        return;
    }
    const float angle = parentAngle + object.transform.rotationZ;
    const DrawnParts parts = DrawnPartsOf(object);
    if (parts.image != nullptr || parts.text != nullptr || parts.masks) {
        const RectTransform::Placement place = RectTransform::Place(object);
        const Rect element = Canvas::ReferenceToScreen(place.rect, screen_);
        // The object's own image and text are painted under the clip it was given. Its mask, if it
        // has one, is added afterwards and cuts the field and the children.
        ApplyClip(clip);
        if (parts.image != nullptr) {
            DrawImage(*parts.image, element, angle);
        }
        if (parts.text != nullptr) {
            DrawText(*parts.text, place.localSize, place.scale, element, angle);
        }
        if (parts.masks) {
            clip = Masked(clip, element);
        }
    }

    // The field's frame, selection and caret come before the children, and the field's text is one
    // of them when FieldShift applies, so glyphs lie over the selection.
    if (const auto* field = object.GetComponent<InputField>()) {
        DrawField(*field, clip);
    }

    for (Object* child : object.Children()) {
        DrawObject(app, *child, angle, clip);
    }

    // Drawn after the children so that they cannot cover the ring.
    if (const auto* control = object.GetComponent<Selectable>();
        control != nullptr && control == app.GetEventSystem().Focused() &&
        app.GetEventSystem().FocusShown() && control->IsInteractable()) {
        ApplyClip(clip);
        DrawFocusRing(Canvas::ReferenceToScreen(RectTransform::Place(object).rect, screen_),
                      control->focusRingColor);
    }
}

void Renderer::DrawImage(const Image& image, const Rect& element, float angle) {
    const Color color = image.DrawColor();
    // Written as a negated "all above zero", so a NaN size or alpha is turned away as well.
    if (!(color.a > 0 && element.width > 0 && element.height > 0)) {
        return;
    }
    ++stats_.images;
    const SDL_FRect whole{element.x, element.y, element.width, element.height};
    // SDL turns clockwise, the UI counter-clockwise.
    const double sdlAngle = -angle;
    // An image without a texture is a plain rectangle in its colour.
    if (image.sprite == nullptr || image.sprite->GetTexture() == nullptr) {
        if (angle == 0) {
            FillRect(whole, color);
            return;
        }
        // SDL turns copies only: a turned plain rectangle is its one white pixel, tinted and stretched.
        if (SDL_Texture* white = textures_->White()) {
            const SDL_Rect source{0, 0, 1, 1};
            Tint(white, color);
            Copy(white, &source, whole, image.GetObject(), element, sdlAngle);
        }
        return;
    }
    const Texture& pixels = *image.sprite->GetTexture();
    const SpriteRect area = image.sprite->Rect();
    const SDL_FRect drawn = image.preserveAspect ? Fitted(whole, image.sprite->Aspect()) : whole;
    // Drawn from the copy nearest its size on screen.
    const int level =
        internal::TextureCache::LevelFor(float(area.width), float(area.height), drawn.w, drawn.h);
    const SDL_Rect source = LevelArea(pixels, area, level);
    // Straight into the target's pixels unless turned (SDL turns a copy about its pivot).
    if (angle == 0 && DrawsDirect()) {
        // The source rectangle is in the level's pixels, so the level passed here must be the one
        // LevelArea was given. The level also has an id of its own, which keeps its copies apart
        // from those of other levels.
        DrawPicture(pictures_->Level(pixels, level, frame_), internal::PictureCache::LevelId(pixels, level),
                    pixels.Version(), source, drawn, Rgba(color));
        return;
    }
    if (SDL_Texture* texture = textures_->Get(pixels, frame_, level)) {
        Tint(texture, color);
        Copy(texture, &source, drawn, image.GetObject(), element, sdlAngle);
    }
}

void Renderer::DrawText(const Text& text, Vec2 localSize, Vec2 scale, const Rect& element, float angle) {
    if (!(text.color.a > 0 && scale.x > 0 && scale.y > 0)) {
        return;
    }
    ++stats_.texts;
    // Laid out at the element's own size, then drawn scaled with it, so a punch never re-renders.
    const Rect box{0, 0, localSize.x * canvasScale_, localSize.y * canvasScale_};
    const internal::TextRequest request = RequestFor(text, localSize, canvasScale_);
    const internal::TextImage& rendered = texts_->Get(request, frame_);
    const Vec2 size{float(rendered.width), float(rendered.height)};
    const Vec2 offset{
        AnchorStart(ColumnOf(text.alignment), box.x, box.width, size.x) - FieldShift(text.GetObject()),
        AnchorStart(RowOf(text.alignment), box.y, box.height, size.y)};
    SDL_FRect drawn{element.x + offset.x * scale.x, element.y + offset.y * scale.y, size.x * scale.x,
                    size.y * scale.y};
    if (scale.x == 1 && scale.y == 1) {
        drawn.x = std::round(drawn.x);  // whole pixels keep glyphs sharp
        drawn.y = std::round(drawn.y);
    }
    if (angle == 0 && DrawsDirect() && rendered.picture != nullptr) {
        // The tint is plain white because the text's colour already went into the request. The top
        // bit set by kTextPictures keeps text ids from meeting texture ids in the shared cache.
        DrawPicture(rendered.picture.get(), kTextPictures | rendered.id, 0,
                    SDL_Rect{0, 0, rendered.picture->Width(), rendered.picture->Height()}, drawn,
                    0xFFFFFFFFu);
    } else if (rendered.texture != nullptr) {
        const double sdlAngle = -angle;  // SDL turns clockwise, the UI counter-clockwise
        Copy(rendered.texture, nullptr, drawn, text.GetObject(), element, sdlAngle);
    }
}

Renderer::Clip Renderer::Masked(const Clip& clip, const Rect& element) {
    // Rounds outwards, so pixels the mask covers in part stay visible: x 10.3 with a width of 20.2
    // runs from 10 to 31.
    int x = int(std::floor(element.x));
    int y = int(std::floor(element.y));
    int right = int(std::ceil(element.x + element.width));
    int bottom = int(std::ceil(element.y + element.height));
    // A nested mask can shrink the clip but never widen it.
    if (clip.on) {
        x = std::max(x, clip.x);
        y = std::max(y, clip.y);
        right = std::min(right, clip.x + clip.width);
        bottom = std::min(bottom, clip.y + clip.height);
    }
    // Masks that do not overlap give a size of 0 with the clip still on, which ApplyClip turns
    // into "show nothing".
    return {true, x, y, std::max(0, right - x), std::max(0, bottom - y)};
}

// Tries the surface's pixels first and falls back to SDL. FillDirect may refuse before it has
// settled the clear, so the fallback does that itself.
void Renderer::FillRect(const SDL_FRect& rect, Color color) {
    if (FillDirect(rect, color)) {
        return;
    }
    ClearIfPending();
    SDL_SetRenderDrawBlendMode(target_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(target_, Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a));
    SDL_RenderFillRectF(target_, &rect);
}

void Renderer::DrawField(const InputField& field, Clip clip) {
    const Rect outer = Canvas::ReferenceToScreen(RectTransform::Place(field.GetObject()).rect, screen_);
    const Color frame = field.CurrentFrameColor();
    if (field.frameWidth > 0 && frame.a > 0) {
        // At least one pixel, so a thin frame does not vanish on a small screen.
        const float width = std::max(1.0f, std::round(field.frameWidth * canvasScale_));
        const float left = std::round(outer.x);
        const float top = std::round(outer.y);
        const float w = std::round(outer.width);
        const float h = std::round(outer.height);
        // The side strips stop short of the top and bottom ones, so a translucent frame is not
        // blended twice at its corners. A 100 x 40 field with width 2 gets two strips of 100 x 2
        // and two of 2 x 36.
        const SDL_FRect sides[] = {
            {left, top, w, width},
            {left, top + h - width, w, width},
            {left, top + width, width, h - 2 * width},
            {left + w - width, top + width, width, h - 2 * width},
        };
        ApplyClip(clip);
        ClearIfPending();
        SDL_SetRenderDrawBlendMode(target_, frame.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(target_, Channel(frame.r), Channel(frame.g), Channel(frame.b),
                               Channel(frame.a));
        SDL_RenderFillRectsF(target_, sides, 4);
    }
    if (field.IsFocused() && field.textComponent != nullptr) {
        DrawCaret(field, clip);
    }
}

void Renderer::DrawCaret(const InputField& field, Clip clip) {
    // The selection and the caret, placed by the width of the shown text before them.
    const Text& shown = *field.textComponent;
    const Rect box = Canvas::ReferenceToScreen(RectTransform::Place(shown.GetObject()).rect, screen_);
    // A little taller than the font: size 20 at scale 1.5 gives 33 pixels.
    const float height = std::max(2.0f, float(shown.fontSize) * canvasScale_ * 1.1f);
    auto widthOf = [&](const std::string& text) { return LineWidth(shown, text); };
    const float whole = float(widthOf(shown.text));
    // Has to follow the horizontal placement in DrawText, scroll included, or the caret would
    // drift away from the glyphs.
    const float textLeft =
        AnchorStart(ColumnOf(shown.alignment), box.x, box.width, whole) - FieldShift(shown.GetObject());
    const float top = AnchorStart(RowOf(shown.alignment), box.y, box.height, height);
    ApplyClip(clip);
    ClearIfPending();
    SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_BLEND);
    if (field.HasSelection()) {
        // Both ends are measured from the start of the text, so the selection's width is the
        // difference of two prefixes.
        const float from = textLeft + float(widthOf(field.DisplayText(field.SelectionStart())));
        const float to = textLeft + float(widthOf(field.DisplayText(field.SelectionEnd())));
        const Color c = field.selectionColor;
        SDL_SetRenderDrawColor(target_, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
        const SDL_FRect selected{from, top, to - from, height};
        SDL_RenderFillRectF(target_, &selected);
    }
    if (CaretShows(now_)) {
        const float left = textLeft + float(widthOf(field.DisplayText(field.CaretPosition())));
        SDL_SetRenderDrawColor(target_, Channel(shown.color.r), Channel(shown.color.g),
                               Channel(shown.color.b), 255);
        // The caret stands one pixel after the glyphs; FieldShift counts the same pixel when it
        // makes room.
        const SDL_FRect caret{left + 1, top, CaretWidth(), height};
        SDL_RenderFillRectF(target_, &caret);
    }
}

// Measures by having the text cache lay the text out as a single unwrapped line, so asking again
// for the same text can be answered from the cache. The pixel size is rounded as in RequestFor,
// which keeps the widths in step with the text on screen.
int Renderer::LineWidth(const Text& style, const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    internal::TextRequest measure;
    measure.text = text;
    measure.style = style.fontStyle;
    measure.pixels = std::max(1, int(std::lround(float(style.fontSize) * canvasScale_)));
    measure.wrap = false;
    return texts_->Get(measure, frame_).width;
}

// Four reference units but at least one pixel: 4 at scale 1, and 1 at scale 0.2. DrawCaret and
// FieldShift both use it.
float Renderer::CaretWidth() const {
    return std::max(1.0f, 4 * canvasScale_);
}

// How many pixels a field's text moves left so that the caret stays inside the box. It is worked
// out afresh from the caret's position on each call, so no scroll state is kept.
float Renderer::FieldShift(const Object& textObject) {
    const Object* parent = textObject.Parent();
    const auto* field = parent != nullptr ? parent->GetComponent<InputField>() : nullptr;
    // Applies to the field's own text child alone, while the field has focus and its text is
    // left-aligned; any other text stays where its alignment puts it.
    if (field == nullptr || field->textComponent == nullptr ||
        &field->textComponent->GetObject() != &textObject || !field->IsFocused() ||
        ColumnOf(field->textComponent->alignment) != 0) {
        return 0;
    }
    const Text& shown = *field->textComponent;
    const float boxWidth = RectTransform::Place(textObject).localSize.x * canvasScale_;
    const float caretRight =
        float(LineWidth(shown, field->DisplayText(field->CaretPosition()))) + 1 + CaretWidth();
    // With 230 pixels of text before the caret, a caret 4 wide and a box of 200, the right end is
    // 235 and the shift 35. A caret that already fits gives 0.
    return std::max(0.0f, caretRight - boxWidth);
}

// Draws the ring outside the control: at canvas scale 0.5 the width is 4 and the gap 2, so it
// starts 6 pixels before the control and is 12 wider. The strips do not overlap, for the same
// reason as in DrawField.
void Renderer::DrawFocusRing(const Rect& element, Color color) {
    const float width = std::max(2.0f, std::round(kFocusRingWidth * canvasScale_));
    const float gap = std::max(1.0f, std::round(kFocusRingGap * canvasScale_));
    const float left = std::round(element.x - gap - width);
    const float top = std::round(element.y - gap - width);
    const float outerWidth = std::round(element.width + 2 * (gap + width));
    const float outerHeight = std::round(element.height + 2 * (gap + width));
    const SDL_FRect sides[] = {
        {left, top, outerWidth, width},
        {left, top + outerHeight - width, outerWidth, width},
        {left, top + width, width, outerHeight - 2 * width},
        {left + outerWidth - width, top + width, width, outerHeight - 2 * width},
    };
    ClearIfPending();
    SDL_SetRenderDrawBlendMode(target_, color.a >= 1 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(target_, Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a));
    SDL_RenderFillRectsF(target_, sides, 4);
}

// Asks the cache with the same request DrawText would build, so the extent matches what is drawn
// on a screen of that size. The scale comes from the argument and not from the last frame, so no
// Draw has to come first. An empty text returns its box and leaves the other values as TextExtent
// sets them.
Renderer::TextExtent Renderer::MeasureText(const Text& text, Vec2 screen) {
    const RectTransform::Placement place = RectTransform::Place(text.GetObject());
    const float scale = Canvas::ScaleFactor(screen);
    TextExtent extent;
    extent.box = Canvas::ReferenceToScreen(place.rect, screen);
    if (text.text.empty()) {
        return extent;
    }
    const internal::TextRequest request = RequestFor(text, place.localSize, scale);
    const internal::TextImage& rendered = texts_->Get(request, frame_);
    extent.width = rendered.width;
    extent.height = rendered.height;
    // Taken from the rendered text and not from the request, which carries a range of sizes as
    // well when best fit is on.
    extent.fontPixels = rendered.pixels;
    return extent;
}

// Copies the target's top left corner into a new texture, at least 1 x 1, or returns nullptr when
// SDL cannot read it.
std::unique_ptr<Texture> Renderer::ReadPixels(Vec2 size) const {
    const int width = std::max(1, int(size.x));
    const int height = std::max(1, int(size.y));
    std::vector<std::uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // This leaves applied_ as it was, which is sound between frames because Draw resets both
    // before it paints.
    SDL_RenderSetClipRect(target_, nullptr);
    const SDL_Rect area{0, 0, width, height};
    if (SDL_RenderReadPixels(target_, &area, SDL_PIXELFORMAT_RGBA32, pixels.data(), width * 4) != 0) {
        return nullptr;
    }
    // The screen is opaque whatever the drawing left in the alpha channel.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    return std::make_unique<Texture>(width, height, std::move(pixels));
}

}  // namespace engine
