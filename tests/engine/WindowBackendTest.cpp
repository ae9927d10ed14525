#include "engine/internal/WindowBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "engine/Texture.h"
#include "support/TempDir.h"
#include "support/UiBuilder.h"

namespace {

using tallyra::test::MakeButton;
using tallyra::test::MakeCanvas;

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
        options.backend = engine::BackendKind::Window;
        app = std::make_unique<engine::App>(options);
        if (app->Options().backend != engine::BackendKind::Window) {
            GTEST_SKIP() << "no video driver here";
        }
        app->GetSceneManager().Register("Menu", 0, [this](engine::Scene& scene) {
            engine::Object& canvas = MakeCanvas(scene);
            MakeButton(canvas, "quickStartButton", {540, 480}, "Quick Start", {800, 300}).onClick = [this] { ++clicks; };
        });
        app->GetSceneManager().LoadScene("Menu");
        app->Frame();
    }

    SDL_Window* Window() { return dynamic_cast<engine::internal::WindowBackend&>(app->GetBackend()).Window(); }
    bool Fullscreen() {
        return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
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

TEST_F(WindowBackendTest, OpensA540By960Window) {
    EXPECT_EQ(app->ScreenSize(), (engine::Vec2{540, 960}));
}

TEST_F(WindowBackendTest, MouseClicksInWindowPixelsReachTheButton) {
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
                         Case{SDLK_p, engine::Key::P}, Case{SDLK_7, engine::Key::Num7}, Case{SDLK_F5, engine::Key::F5},
                         Case{SDLK_KP_ENTER, engine::Key::Return}}) {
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
    SDL_SetWindowSize(Window(), 600, 900);
    app->Frame();
    PushKey(SDLK_F11);  // Closed in full screen: the plain window's size is the one kept.
    app->Frame();
    ASSERT_TRUE(Fullscreen());
    app.reset();
    Open();
    EXPECT_EQ(app->ScreenSize(), (engine::Vec2{600, 900}));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "prefs.json")) << "the game's prefs stay the game's";
}

TEST_F(WindowBackendTest, ARememberedSizeIsBoundedAndABrokenFileIsPassedOver) {
    struct Case {
        const char* file;
        engine::Vec2 opens;
    };
    for (const Case c : {Case{R"({"width": 100, "height": 99999})", {320, 2160}},
                         Case{R"({"width": 5000, "height": 10})", {3840, 480}},
                         Case{R"({"width": "wide", "height": 900})", {540, 960}}, Case{"{not json", {540, 960}}}) {
        app.reset();
        std::ofstream(dir.Path() / engine::internal::WindowBackend::kSizeFileName) << c.file;
        Open();
        EXPECT_EQ(app->ScreenSize(), c.opens) << c.file;
    }
}

}  // namespace
