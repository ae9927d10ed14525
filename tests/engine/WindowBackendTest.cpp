#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/internal/WindowFit.h"
#include "engine/internal/WindowPlatform.h"
#include "engine/ui/InputField.h"
#include "support/MathPrinters.h"
#include "support/TempDir.h"
#include "support/UiBuilder.h"

namespace {

using tallyra::test::MakeButton;
using tallyra::test::MakeCanvas;

// Moves its element 20 reference units to the right every frame.
struct Mover : engine::Component {
    void Update() override { GetObject().GetComponent<engine::RectTransform>()->anchoredPosition.x += 20; }
};

// The window backend on SDL's dummy video driver: a real SDL window and software renderer, no display.
struct WindowBackendTest : ::testing::Test {
    tallyra::test::TempDir dir;
    std::unique_ptr<engine::App> app;
    int clicks = 0;

    void SetUp() override {
        // No window pops up on a developer's desktop: the dummy driver, unless one was chosen.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        Open();
    }

    // A window App on the test's data folder, showing one button.
    void Open() {
        engine::AppOptions options;
        options.dataDir = dir.Path();
        options.platform = engine::PlatformKind::Window;
        app = std::make_unique<engine::App>(options);
        if (app->Options().platform != engine::PlatformKind::Window) {
            GTEST_SKIP() << "no video driver here";
        }
        app->GetSceneManager().Register("Menu", 0, [this](engine::Scene& scene) {
            engine::Object& canvas = MakeCanvas(scene);
            MakeButton(canvas, "quickStartButton", {540, 480}, "Quick Start", {800, 300}).onClick = [this] {
                ++clicks;
            };
        });
        app->GetSceneManager().LoadScene("Menu");
        app->Frame();
    }

    SDL_Window* Window() {
        return dynamic_cast<engine::internal::WindowPlatform&>(app->GetPlatform()).Window();
    }
    // The window's client area on the desktop, in points.
    engine::internal::WindowArea Placed() {
        engine::internal::WindowArea area;
        SDL_GetWindowPosition(Window(), &area.x, &area.y);
        SDL_GetWindowSize(Window(), &area.width, &area.height);
        return area;
    }
    static engine::internal::WindowArea Usable() {
        SDL_Rect area{};
        EXPECT_EQ(SDL_GetDisplayUsableBounds(0, &area), 0) << SDL_GetError();
        return {area.x, area.y, area.w, area.h};
    }
    // Where the window should be with this remembered size on this display.
    static engine::internal::WindowArea Fitted(std::optional<engine::internal::WindowSize> remembered) {
        return engine::internal::WindowFit::Place(Usable(), remembered, {540, 960});
    }
    engine::internal::WindowPlatform& Backend() {
        return dynamic_cast<engine::internal::WindowPlatform&>(app->GetPlatform());
    }
    // A pixel as the window shows it, 0xRRGGBBAA: the software renderer draws into the window's own surface,
    // which a present puts on the display.
    std::uint32_t Shown(int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(Window());
        const Uint32 pixel = static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(pixel, surface->format, &r, &g, &b);
        return std::uint32_t(r) << 24 | std::uint32_t(g) << 16 | std::uint32_t(b) << 8 | 0xFF;
    }
    // Frames presented while `count` frames run.
    long long Presented(int count) {
        const long long before = Backend().PresentedFrames();
        app->RunFrames(count);
        return Backend().PresentedFrames() - before;
    }
    // At the layout's own size (the display the tests run on may be smaller), as a player would resize it.
    void Resize(int width, int height) {
        SDL_SetWindowSize(Window(), width, height);
        app->Frame();
        ASSERT_EQ(app->ScreenSize(), (engine::Vec2{float(width), float(height)}));
    }
    bool Fullscreen() {
        return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
               SDL_WINDOW_FULLSCREEN_DESKTOP;
    }

    static void PushKey(SDL_Keycode code) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        Push(event);
        event.type = SDL_KEYUP;
        Push(event);
    }

    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    static void PushMouse(Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
        Push(event);
    }
};

// The display here is smaller than 540 x 960: the window takes 9:16 as large as fits, inside the area that
// panels and docks leave, its title bar included.
TEST_F(WindowBackendTest, OpensInsideTheDisplaysUsableAreaAtTheLayoutsShape) {
    const engine::internal::WindowArea usable = Usable();
    const engine::internal::WindowArea placed = Placed();
    const auto frame = engine::internal::WindowFit::kAssumedFrame;
    EXPECT_GE(placed.x - frame.left, usable.x);
    EXPECT_GE(placed.y - frame.top, usable.y);
    EXPECT_LE(placed.x + placed.width + frame.right, usable.x + usable.width);
    EXPECT_LE(placed.y + placed.height + frame.bottom, usable.y + usable.height);
    EXPECT_NEAR(double(placed.width) / placed.height, 540.0 / 960.0, 1.0 / placed.height);
    EXPECT_EQ(placed, Fitted(std::nullopt));
    EXPECT_EQ(app->ScreenSize(), (engine::Vec2{float(placed.width), float(placed.height)}));
}

TEST_F(WindowBackendTest, MouseClicksInWindowPixelsReachTheButton) {
    Resize(540, 960);
    // Reference (540, 480) is pixel (270, 720) on a 540 x 960 window.
    PushMouse(SDL_MOUSEBUTTONDOWN, 270, 720);
    PushMouse(SDL_MOUSEBUTTONUP, 270, 720);
    app->Frame();
    EXPECT_EQ(clicks, 1);
    PushMouse(SDL_MOUSEBUTTONDOWN, 270, 100);
    PushMouse(SDL_MOUSEBUTTONUP, 270, 100);
    app->Frame();
    EXPECT_EQ(clicks, 1) << "a click above the button";
}

TEST_F(WindowBackendTest, KeysTextAndClosingTheWindow) {
    struct Case {
        SDL_Keycode code;
        engine::Key key;
    };
    for (const Case c : {Case{SDLK_ESCAPE, engine::Key::Escape}, Case{SDLK_AC_BACK, engine::Key::Escape},
                         Case{SDLK_p, engine::Key::P}, Case{SDLK_7, engine::Key::Num7},
                         Case{SDLK_F5, engine::Key::F5}, Case{SDLK_KP_ENTER, engine::Key::Return}}) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = c.code;
        Push(event);
        app->Frame();
        EXPECT_TRUE(app->GetInput().GetKeyDown(c.key)) << SDL_GetKeyName(c.code);
        event.type = SDL_KEYUP;
        Push(event);
        app->Frame();
    }
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "Ada", sizeof text.text.text);
    Push(text);
    app->Frame();
    EXPECT_EQ(app->GetInput().TextEntered(), "Ada");

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    app->Frame();
    EXPECT_TRUE(app->QuitRequested());
}

TEST_F(WindowBackendTest, AResizedWindowLetterBoxesTheLayout) {
    SDL_SetWindowSize(Window(), 1080, 960);
    app->Frame();
    ASSERT_EQ(app->ScreenSize(), (engine::Vec2{1080, 960}));
    // The 9:16 layout is 540 pixels wide in the middle; the button keeps its place in it.
    PushMouse(SDL_MOUSEBUTTONDOWN, 540, 720);
    PushMouse(SDL_MOUSEBUTTONUP, 540, 720);
    app->Frame();
    EXPECT_EQ(clicks, 1);
    std::string error;
    ASSERT_TRUE(app->Screenshot(dir.Path() / "wide.png", &error)) << error;
    const auto shot = engine::Texture::LoadFromFile(dir.Path() / "wide.png");
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), 1080);
    EXPECT_EQ(shot->PixelRgba(540, 720), 0xFFFFFFFFu) << "the button";
    EXPECT_EQ(shot->PixelRgba(200, 720), 0x000000FFu) << "the bar beside the layout";
}

TEST_F(WindowBackendTest, DrawsWhatHeadlessDraws) {
    Resize(540, 960);
    engine::AppOptions options;
    options.dataDir = dir.Path() / "headless";
    engine::App headless(options);
    headless.GetSceneManager().Register("Menu", 0, [](engine::Scene& scene) {
        MakeButton(MakeCanvas(scene), "quickStartButton", {540, 480}, "Quick Start", {800, 300});
    });
    headless.GetSceneManager().LoadScene("Menu");
    headless.Frame();

    std::string error;
    ASSERT_TRUE(app->Screenshot(dir.Path() / "window.png", &error)) << error;
    ASSERT_TRUE(headless.Screenshot(dir.Path() / "headless.png", &error)) << error;
    const auto window = engine::Texture::LoadFromFile(dir.Path() / "window.png");
    const auto reference = engine::Texture::LoadFromFile(dir.Path() / "headless.png");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(window->Width(), reference->Width());
    int different = 0;
    for (int y = 0; y < window->Height(); ++y) {
        for (int x = 0; x < window->Width(); ++x) {
            different += window->PixelRgba(x, y) != reference->PixelRgba(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(window->PixelRgba(100, 720), 0xFFFFFFFFu) << "the button";
    EXPECT_LT(different, window->Width() * window->Height() / 1000) << "pixels that differ";
}

TEST_F(WindowBackendTest, F11TogglesFullScreen) {
    PushKey(SDLK_F11);
    app->Frame();
    EXPECT_TRUE(Fullscreen());
    PushKey(SDLK_F11);
    app->Frame();
    EXPECT_FALSE(Fullscreen());
}

TEST_F(WindowBackendTest, TheNextStartOpensAtTheSizeTheWindowLastHad) {
    SDL_SetWindowSize(Window(), 400, 600);
    app->Frame();
    PushKey(SDLK_F11);  // Closed in full screen: the plain window's size is the one kept.
    app->Frame();
    ASSERT_TRUE(Fullscreen());
    app.reset();
    Open();
    EXPECT_EQ(app->ScreenSize(), (engine::Vec2{400, 600}));
    EXPECT_EQ(Placed(), Fitted(engine::internal::WindowSize{400, 600}));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "prefs.json")) << "the game's prefs stay the game's";
}

TEST_F(WindowBackendTest, AWindowMadeSmallerThanTheLeastSizeIsNotKeptSo) {
    SDL_SetWindowSize(Window(), 300, 400);
    app->Frame();
    app.reset();
    std::ifstream file(dir.Path() / engine::internal::WindowPlatform::kSizeFileName);
    std::stringstream kept;
    kept << file.rdbuf();
    EXPECT_EQ(kept.str(), "{\"height\":480,\"width\":320}\n");
    Open();
    EXPECT_EQ(app->ScreenSize(), (engine::Vec2{320, 480}));
}

// Sizes kept by an earlier start, maybe on a larger display, are bounded and fitted to this one.
TEST_F(WindowBackendTest, ARememberedSizeIsFittedToTheDisplayAndABrokenFileIsPassedOver) {
    using engine::internal::WindowSize;
    struct Case {
        const char* file;
        std::optional<WindowSize> read;
    };
    for (const Case c :
         {Case{R"({"width": 100, "height": 99999})", WindowSize{100, 99999}},
          Case{R"({"width": 3000, "height": 3000})", WindowSize{3000, 3000}},
          Case{R"({"width": "wide", "height": 900})", std::nullopt}, Case{"{not json", std::nullopt}}) {
        app.reset();
        std::ofstream(dir.Path() / engine::internal::WindowPlatform::kSizeFileName) << c.file;
        Open();
        const engine::internal::WindowArea placed = Placed();
        EXPECT_EQ(placed, Fitted(c.read)) << c.file;
        EXPECT_LE(placed.y + placed.height, Usable().y + Usable().height) << c.file;
        EXPECT_LE(placed.x + placed.width, Usable().x + Usable().width) << c.file;
    }
}

}  // namespace

namespace {

// A screen where nothing changes is neither drawn nor presented again; whatever moves, blinks or pulses is,
// in the frames where it changes.
TEST_F(WindowBackendTest, OnlyFramesThatChangeWhatTheWindowShowsArePresented) {
    struct Case {
        const char* what;
        std::function<void(engine::Object& picture, engine::InputField& field)> act;
        int frames;
        long long least;
        long long most;
        // More for each second the frames took (frames take longer on a busy machine).
        double morePerSecond = 0;
        // It changes with the clock for as long as it lasts (a blink), so that whether one more frame shows
        // a change depends on when that frame runs: the frame after the count is not checked.
        bool onTheClock = false;
    };
    const Case cases[] = {
        {"nothing changes", [](engine::Object&, engine::InputField&) {}, 30, 0, 0},
        {"a picture moves every frame",
         [](engine::Object& picture, engine::InputField&) { picture.AddComponent<Mover>(); }, 30, 30, 30},
        // A quarter of a second of pulse, at most 60 frames a second, then stillness.
        {"a picture is punched once",
         [](engine::Object& picture, engine::InputField&) {
             engine::PunchScale(picture, {0.3f, 0.3f, 0}, 0.25f);
         },
         60, 3, 18},
        // The caret shows or hides every half second.
        {"a focused field's caret blinks", [](engine::Object&, engine::InputField& field) { field.Focus(); },
         90, 2, 2, 2, true},
    };
    for (const Case& c : cases) {
        engine::Object* picture = nullptr;
        engine::InputField* field = nullptr;
        app->GetSceneManager().Register(c.what, 1, [&](engine::Scene& scene) {
            engine::Object& canvas = MakeCanvas(scene);
            picture = &tallyra::test::MakeElement(canvas, "Picture", {300, 1500}, {200, 200});
            picture->AddComponent<engine::Image>().color = engine::Color::FromBytes(200, 40, 40);
            engine::Object& box = tallyra::test::MakeElement(canvas, "Field", {540, 600}, {800, 120});
            field = &box.AddComponent<engine::InputField>();
            engine::Object& shown = scene.CreateObject("Text", &box);
            shown.AddComponent<engine::RectTransform>().Stretch();
            field->textComponent = &shown.AddComponent<engine::Text>();
            field->SetText("Ada");
        });
        app->GetSceneManager().LoadScene(c.what);
        app->RunFrames(10);  // the load and the window's first events
        c.act(*picture, *field);
        const double start = app->GetTime().RealNow();
        const long long presented = Presented(c.frames);
        const double seconds = app->GetTime().RealNow() - start;
        EXPECT_GE(presented, c.least) << c.what;
        EXPECT_LE(double(presented), double(c.most) + c.morePerSecond * seconds)
            << c.what << " in " << seconds << " s";
        if (!c.onTheClock) {
            EXPECT_EQ(Presented(1), c.least == c.frames ? 1 : 0) << c.what << ": once it has settled";
        }
    }
}

TEST_F(WindowBackendTest, TheWindowShowsTheLastChangeAfterFramesThatSkippedDrawing) {
    Resize(540, 960);
    app->RunFrames(5);
    // The button covers pixel (270, 720); the bars beside the layout are black.
    ASSERT_EQ(Shown(270, 720), 0xFFFFFFFFu);
    auto& image =
        *app->GetSceneManager().FindObjectOfType<engine::Button>()->GetObject().GetComponent<engine::Image>();
    image.color = engine::Color::FromBytes(0, 0, 255);
    EXPECT_EQ(Presented(20), 1);
    EXPECT_EQ(Shown(270, 720), 0x0000FFFFu);
    // A window event (the window uncovered, resized) draws the frame again though nothing changed.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    exposed.window.windowID = SDL_GetWindowID(Window());
    Push(exposed);
    EXPECT_EQ(Presented(20), 1);
    EXPECT_EQ(Shown(270, 720), 0x0000FFFFu);
}

}  // namespace
