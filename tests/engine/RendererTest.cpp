#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/internal/HeadlessPlatform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/BareApp.h"
#include "support/TestApp.h"

namespace {

using engine::Color;
using engine::Object;
using engine::RectTransform;
using engine::Vec2;

// A reference-layout rectangle by its bottom-left corner and size (the screen is 540 x 960: half scale).
RectTransform& Place(Object& object, Vec2 corner, Vec2 size) {
    auto& layout = object.AddComponent<RectTransform>();
    layout.anchorMin = layout.anchorMax = {0, 0};
    layout.pivot = {0, 0};
    layout.anchoredPosition = corner;
    layout.sizeDelta = size;
    return layout;
}

engine::Image& Paint(engine::Scene& scene, Object* parent, const char* name, Vec2 corner, Vec2 size,
                     Color color) {
    Object& object = scene.CreateObject(name, parent);
    Place(object, corner, size);
    auto& image = object.AddComponent<engine::Image>();
    image.color = color;
    return image;
}

engine::Text& Write(engine::Scene& scene, Object* parent, const char* name, Vec2 corner, Vec2 size,
                    std::string text) {
    Object& object = scene.CreateObject(name, parent);
    Place(object, corner, size);
    auto& label = object.AddComponent<engine::Text>();
    label.text = std::move(text);
    label.color = Color::White();
    label.fontSize = 100;
    return label;
}

struct Rgb {
    int r, g, b;
};

Rgb At(const engine::Texture& shot, int x, int y) {
    const std::uint32_t p = shot.PixelRgba(x, y);
    return {int(p >> 24), int((p >> 16) & 0xFF), int((p >> 8) & 0xFF)};
}

bool Near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Pixels in [x0, x1) x [y0, y1) that are not the background colour.
int Ink(const engine::Texture& shot, int x0, int y0, int x1, int y1, Rgb background) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            count += Near(At(shot, x, y), background, 30) ? 0 : 1;
        }
    }
    return count;
}

// The lowest screen row (y grows downwards) above `below` holding ink in the column range, or -1.
int LowestInk(const engine::Texture& shot, int x0, int x1, int below, Rgb background) {
    for (int y = below - 1; y >= 0; --y) {
        if (Ink(shot, x0, y, x1, y + 1, background) > 0) {
            return y;
        }
    }
    return -1;
}

constexpr Rgb kBackground{51, 102, 204};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto checker = std::make_shared<engine::Texture>(2, 1);
        checker->SetPixelRgba(0, 0, 0x00FF00FF);
        checker->SetPixelRgba(1, 0, 0xFF00FFFF);
        sprite_ = engine::Sprite::Create(checker);
        t.app.GetSceneManager().Register("Shot", 0, [this](engine::Scene& scene) { Build(scene); });
        t.app.GetSceneManager().LoadScene("Shot");
        t.app.Frame();
    }

    void Build(engine::Scene& scene) {
        Object& root = scene.CreateObject("Canvas");
        root.AddComponent<engine::Canvas>();
        Object& background = scene.CreateObject("Background", &root);
        background.AddComponent<RectTransform>().Stretch();
        background.AddComponent<engine::Image>().color =
            Color::FromBytes(kBackground.r, kBackground.g, kBackground.b);

        Paint(scene, &root, "Red", {0, 0}, {540, 480}, Color::Red());
        auto& picture = Paint(scene, &root, "Picture", {540, 0}, {540, 480}, Color::White());
        picture.sprite = sprite_;
        // Drawn on top of "Red" but switched off.
        Paint(scene, &root, "Hidden", {0, 0}, {1080, 1920}, Color::Black()).GetObject().SetActive(false);

        // A mask over the left half of a band; its child reaches across the whole band.
        Object& viewport = scene.CreateObject("Viewport", &root);
        Place(viewport, {0, 600}, {540, 200});
        viewport.AddComponent<engine::RectMask>();
        Paint(scene, &viewport, "Wide", {0, 0}, {1080, 200}, Color::Yellow());

        // A disabled button draws in its disabled tint over the background.
        auto& face = Paint(scene, &root, "Disabled", {0, 900}, {200, 100}, Color::White());
        auto& button = face.GetObject().AddComponent<engine::Button>();
        button.interactable = false;

        title_ = &Write(scene, &root, "Title", {0, 1700}, {1080, 200}, "Tallyra");
        title_->alignment = engine::TextAnchor::MiddleCenter;
        // Too long for its box at its size: shrunk with bestFit, spilling below without it.
        fitted_ = &Write(scene, &root, "Fitted", {40, 1300}, {480, 200}, "A question that runs long");
        fitted_->bestFit = true;
        fitted_->bestFitMaxSize = 100;
        spilled_ = &Write(scene, &root, "Spilled", {560, 1300}, {480, 200}, "A question that runs long");
    }

    std::shared_ptr<engine::Texture> Shoot() {
        const auto path = t.dir.Path() / "shot.png";
        lastShot_ = path;
        std::string error;
        EXPECT_TRUE(t.app.Screenshot(path, &error)) << error;
        if (const char* keep = std::getenv("TALLYRA_KEEP_SHOT")) {
            std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
        }
        auto shot = engine::Texture::LoadFromFile(path, &error);
        EXPECT_NE(shot, nullptr) << error;
        return shot;
    }

    tallyra::test::TestApp t;
    std::shared_ptr<engine::Sprite> sprite_;
    engine::Text* title_ = nullptr;
    engine::Text* fitted_ = nullptr;
    engine::Text* spilled_ = nullptr;
    std::filesystem::path lastShot_;
};

TEST_F(RendererTest, HeadlessScreenshotShowsImagesTextsAndMasks) {
    const auto shot = Shoot();
    ASSERT_NE(shot, nullptr);
    ASSERT_EQ(shot->Width(), 540);
    ASSERT_EQ(shot->Height(), 960);
    const Rgb yellow{255, 235, 4};

    EXPECT_TRUE(Near(At(*shot, 5, 5), kBackground));
    EXPECT_TRUE(Near(At(*shot, 100, 900), {255, 0, 0})) << "bottom-left quarter, not the hidden cover";
    EXPECT_TRUE(Near(At(*shot, 330, 900), {0, 255, 0})) << "left pixel of the sprite";
    EXPECT_TRUE(Near(At(*shot, 500, 900), {255, 0, 255})) << "right pixel of the sprite";
    EXPECT_TRUE(Near(At(*shot, 100, 600), yellow)) << "inside the mask";
    EXPECT_TRUE(Near(At(*shot, 400, 600), kBackground)) << "clipped by the mask";
    // White at 0.78 grey and half opacity over the background.
    const Rgb disabled{int(51 * 0.5 + 199 * 0.5), int(102 * 0.5 + 199 * 0.5), int(204 * 0.5 + 199 * 0.5)};
    EXPECT_TRUE(Near(At(*shot, 50, 480), disabled, 4));

    // The title is centred in its band; nothing of it reaches the band's sides.
    EXPECT_GT(Ink(*shot, 170, 10, 370, 110, kBackground), 300);
    EXPECT_EQ(Ink(*shot, 0, 10, 100, 110, kBackground), 0);
    EXPECT_EQ(Ink(*shot, 440, 10, 540, 110, kBackground), 0);

    // Box bottoms (screen rows): 960 - 1300 / 2 = 310.
    EXPECT_LE(LowestInk(*shot, 20, 260, 440, kBackground), 310) << "bestFit keeps the text inside its box";
    EXPECT_GT(LowestInk(*shot, 280, 520, 440, kBackground), 310) << "without bestFit the lines run past it";
}

TEST_F(RendererTest, HeadlessDrawsNothingUntilAsked) {
    auto& backend = dynamic_cast<engine::internal::HeadlessPlatform&>(t.app.GetPlatform());
    t.app.RunFrames(3);
    EXPECT_EQ(backend.GetRenderer(), nullptr);
    Shoot();
    ASSERT_NE(backend.GetRenderer(), nullptr);
    EXPECT_EQ(backend.GetRenderer()->LastStats().texts, 3);
}

TEST_F(RendererTest, TextsRenderOnceAndAreDrawnFromTheCacheAfter) {
    auto& backend = dynamic_cast<engine::internal::HeadlessPlatform&>(t.app.GetPlatform());
    backend.SetDrawEveryFrame(true);
    t.app.Frame();
    const auto first = backend.GetRenderer()->LastStats();
    EXPECT_EQ(first.texts, 3);
    EXPECT_EQ(first.images, 5);
    t.app.RunFrames(5);
    EXPECT_EQ(backend.GetRenderer()->LastStats().textRenders, first.textRenders);

    title_->GetObject().transform.localScale = {1.2f, 1.2f, 1};  // a punch draws the same texture scaled
    t.app.RunFrames(5);
    EXPECT_EQ(backend.GetRenderer()->LastStats().textRenders, first.textRenders);

    // A new colour or a new text renders once, then draws from the cache.
    title_->color = Color::Red();
    t.app.RunFrames(5);
    EXPECT_EQ(backend.GetRenderer()->LastStats().textRenders, first.textRenders + 1);
    title_->text = "Tallyra Quiz";
    t.app.RunFrames(5);
    EXPECT_EQ(backend.GetRenderer()->LastStats().textRenders, first.textRenders + 2);
}

// Fine detail drawn at its own size stays sharp; drawn at half (a 540 x 960 screen for the 1080 x 1920
// layout) it averages to the mean colour instead of keeping every other column.
struct Stripes {
    int width, height;
    bool sharp;
};

class PictureScale : public ::testing::TestWithParam<Stripes> {};

TEST_P(PictureScale, OneImageColumnAPixelAtFullSizeAndAveragedAtHalf) {
    const Stripes screen = GetParam();
    tallyra::test::BareApp bare(screen.width, screen.height);
    // Black and white columns one texture pixel wide, 400 x 400 pixels, drawn in a 400 x 400 unit box.
    auto stripes = std::make_shared<engine::Texture>(400, 400);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 400; ++x) {
            stripes->SetPixelRgba(x, y, x % 2 == 0 ? 0x000000FF : 0xFFFFFFFF);
        }
    }
    bare.Load([&](engine::Scene& scene) {
        Object& root = scene.CreateObject("Canvas");
        root.AddComponent<engine::Canvas>();
        Paint(scene, &root, "Stripes", {340, 760}, {400, 400}, Color::White()).sprite =
            engine::Sprite::Create(stripes);
    });
    const auto path = bare.dir.Path() / "stripes.png";
    ASSERT_TRUE(bare.app.Screenshot(path));
    const auto shot = engine::Texture::LoadFromFile(path);
    ASSERT_NE(shot, nullptr);
    const float scale = float(screen.width) / 1080;
    const int left = int(340 * scale) + 10;
    const int top = screen.height - int(1160 * scale) + 10;
    int extremes = 0;
    int greys = 0;
    for (int x = left; x < left + 40; ++x) {
        const Rgb pixel = At(*shot, x, top);
        extremes += pixel.r < 20 || pixel.r > 235 ? 1 : 0;
        greys += pixel.r > 100 && pixel.r < 155 ? 1 : 0;
    }
    if (screen.sharp) {
        EXPECT_EQ(extremes, 40);
        EXPECT_TRUE(Near(At(*shot, left, top), {0, 0, 0}, 20) !=
                    Near(At(*shot, left + 1, top), {0, 0, 0}, 20))
            << "neighbouring columns alternate";
    } else {
        EXPECT_EQ(greys, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PictureScale,
                         ::testing::Values(Stripes{1080, 1920, true}, Stripes{540, 960, false}));

// An opaque picture over the whole screen hides the frame's clear; once it covers less, the rest is black
// again, not what the last frame left.
TEST(ScreenClear, BlackWhereNothingCoversTheScreenAfterAFullScreenPicture) {
    tallyra::test::BareApp bare;
    auto red = std::make_shared<engine::Texture>(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            red->SetPixelRgba(x, y, 0xFF0000FF);
        }
    }
    RectTransform* cover = nullptr;
    bare.Load([&](engine::Scene& scene) {
        Object& root = scene.CreateObject("Canvas");
        root.AddComponent<engine::Canvas>();
        auto& image = Paint(scene, &root, "Cover", {0, 0}, {1080, 1920}, Color::White());
        image.sprite = engine::Sprite::Create(red);
        cover = image.GetObject().GetComponent<RectTransform>();
    });
    auto shoot = [&] {
        const auto path = bare.dir.Path() / "cover.png";
        EXPECT_TRUE(bare.app.Screenshot(path));
        return engine::Texture::LoadFromFile(path);
    };
    const auto whole = shoot();
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(Near(At(*whole, 5, 5), {255, 0, 0}));
    EXPECT_TRUE(Near(At(*whole, 534, 954), {255, 0, 0}));

    cover->sizeDelta = {540, 1920};
    const auto half = shoot();
    ASSERT_NE(half, nullptr);
    EXPECT_TRUE(Near(At(*half, 100, 480), {255, 0, 0}));
    EXPECT_TRUE(Near(At(*half, 400, 480), {0, 0, 0})) << "cleared where the picture no longer reaches";
}

// A translucent plain rectangle over the screen blends as SDL's own fill blends it, to the last pixel of
// a row whatever its width.
TEST(TranslucentRectangle, BlendsAsSdlFillsIt) {
    const Color under = Color::FromBytes(51, 102, 204);
    struct Case {
        Color color;
        float x, width;  // reference units, at half scale on the 540 x 960 screen
    };
    const Case cases[] = {
        {{0, 0, 0, 0.92f}, 0, 1080}, {{1, 0.5f, 0.25f, 0.3f}, 101, 623}, {{0.9f, 0.9f, 1, 0.6f}, 37, 15}};
    for (const Case& c : cases) {
        tallyra::test::BareApp bare;
        bare.Load([&](engine::Scene& scene) {
            Object& root = scene.CreateObject("Canvas");
            root.AddComponent<engine::Canvas>();
            Paint(scene, &root, "Under", {0, 0}, {1080, 1920}, under);
            Paint(scene, &root, "Veil", {c.x, 400}, {c.width, 600}, c.color);
        });
        const auto path = bare.dir.Path() / "veil.png";
        ASSERT_TRUE(bare.app.Screenshot(path));
        const auto shot = engine::Texture::LoadFromFile(path);
        ASSERT_NE(shot, nullptr);

        SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGB888);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(expected);
        SDL_SetRenderDrawColor(renderer, 51, 102, 204, 255);
        SDL_RenderClear(renderer);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        auto byte = [](float value) { return Uint8(std::lround(value * 255)); };
        SDL_SetRenderDrawColor(renderer, byte(c.color.r), byte(c.color.g), byte(c.color.b), byte(c.color.a));
        SDL_RenderFillRect(renderer, nullptr);
        SDL_RenderFlush(renderer);
        const std::uint32_t want = *static_cast<const std::uint32_t*>(expected->pixels);
        const Rgb blended{int((want >> 16) & 0xFF), int((want >> 8) & 0xFF), int(want & 0xFF)};
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(expected);

        // SDL cuts the corner and the width towards zero.
        const int left = int(c.x / 2);
        const int right = left + int(c.width / 2) - 1;
        for (int x : {left, left + 1, (left + right) / 2, right - 1, right}) {
            const Rgb got = At(*shot, x, 500);
            EXPECT_TRUE(Near(got, blended, 0))
                << "x " << x << ": " << got.r << "," << got.g << "," << got.b << " for " << blended.r << ","
                << blended.g << "," << blended.b;
        }
        if (right + 1 < 540) {
            EXPECT_TRUE(Near(At(*shot, right + 1, 500), {51, 102, 204}, 0)) << "nothing past the rectangle";
        }
    }
}

// Tab rings the focused button in its focus colour; a press of the pointer takes the ring away.
TEST(FocusRing, ShowsAroundTheButtonTheKeyboardFocusedUntilThePointerIsPressed) {
    tallyra::test::BareApp bare;
    const Color ring{1, 0.5f, 0, 1};
    bare.Load([&](engine::Scene& scene) {
        Object& root = scene.CreateObject("Canvas");
        root.AddComponent<engine::Canvas>();
        Paint(scene, &root, "Backdrop", {0, 0}, {1080, 1920},
              Color::FromBytes(kBackground.r, kBackground.g, kBackground.b));
        auto& face = Paint(scene, &root, "Play", {340, 900}, {400, 120}, Color::White());
        face.GetObject().AddComponent<engine::Button>().focusRingColor = ring;
    });
    // Screen pixels at half scale: the button spans x 170..370, y 450..510; the ring lies just outside.
    auto ringShows = [&] {
        const auto path = bare.dir.Path() / "ring.png";
        EXPECT_TRUE(bare.app.Screenshot(path));
        const auto shot = engine::Texture::LoadFromFile(path);
        const Rgb orange{255, 128, 0};
        const bool left = Near(At(*shot, 165, 480), orange, 4);
        const bool top = Near(At(*shot, 270, 445), orange, 4);
        EXPECT_EQ(left, top) << "the ring goes all round";
        EXPECT_TRUE(Near(At(*shot, 270, 480), {255, 255, 255})) << "the button itself is not covered";
        EXPECT_TRUE(Near(At(*shot, 150, 480), kBackground)) << "the ring is thin";
        return left && top;
    };
    EXPECT_FALSE(ringShows());
    bare.player.Key(engine::Key::Tab);
    EXPECT_TRUE(ringShows());
    bare.app.GetInput().PointerButton(true, {100, 100});
    bare.app.Frame();
    bare.app.GetInput().PointerButton(false, {100, 100});
    bare.app.Frame();
    EXPECT_FALSE(ringShows());
}

// A field's text longer than its box scrolls while the field has the keyboard, so the caret at its end
// stays in sight; the edit over, the text shows from its start again.
TEST(FieldText, ScrollsToKeepTheCaretInsideTheBox) {
    tallyra::test::BareApp bare;
    engine::InputField* field = nullptr;
    bare.Load([&](engine::Scene& scene) {
        Object& root = scene.CreateObject("Canvas");
        root.AddComponent<engine::Canvas>();
        Paint(scene, &root, "Backdrop", {0, 0}, {1080, 1920},
              Color::FromBytes(kBackground.r, kBackground.g, kBackground.b));
        Object& box = scene.CreateObject("NameField", &root);
        Place(box, {100, 900}, {600, 120});
        box.AddComponent<engine::RectMask>();
        field = &box.AddComponent<engine::InputField>();
        field->textComponent = &Write(scene, &box, "Text", {0, 0}, {600, 120}, "");
        field->textComponent->fontSize = 60;
        field->textComponent->wrap = false;
        field->textComponent->alignment = engine::TextAnchor::MiddleLeft;
        field->SetText("A" + std::string(80, ' '));  // Its end lies far past the box.
    });
    // Screen pixels at half scale: the box spans x 50..350, y 450..510; the "A" starts at its left.
    auto inkAtTheStart = [&] {
        const auto path = bare.dir.Path() / "field.png";
        EXPECT_TRUE(bare.app.Screenshot(path));
        const auto shot = engine::Texture::LoadFromFile(path);
        EXPECT_EQ(Ink(*shot, 0, 440, 50, 520, kBackground), 0) << "nothing is drawn left of the box";
        return Ink(*shot, 50, 450, 200, 510, kBackground);
    };
    EXPECT_GT(inkAtTheStart(), 0);
    field->Focus();
    EXPECT_EQ(inkAtTheStart(), 0) << "scrolled to the caret at the end";
    field->Unfocus();
    EXPECT_GT(inkAtTheStart(), 0);
}

}  // namespace
