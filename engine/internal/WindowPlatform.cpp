/*
 * Runs an SDL window as the engine's platform: it opens and places the window, turns SDL events
 * into Input calls, and draws and presents a frame only when it would differ from what is on
 * screen. A frame needs Render, BeginGui, EndGui and EndFrame in that order, because Render
 * decides from the UI's digest, EndGui may overrule it from the GUI pass's digest, and EndFrame
 * presents the result and records both digests. Events, resizes and captures set stale_, which
 * forces the next drawing. The renderer and GUI are bound on first use, since Create has no App.
 */
#include "engine/internal/WindowPlatform.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "engine/App.h"
#include "engine/Gui.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/internal/FontSet.h"
#include "engine/ui/Canvas.h"

namespace engine::internal {

namespace {

// The three ranges rely on Key listing its letters, digits and function keys in SDL's order
// without gaps: SDLK_c becomes Key::A + 2. A key with no counterpart gives Key::None, which
// PollEvents does not pass on.
Key KeyOf(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z) {
        return Key(int(Key::A) + (code - SDLK_a));
    }
    if (code >= SDLK_0 && code <= SDLK_9) {
        return Key(int(Key::Num0) + (code - SDLK_0));
    }
    if (code >= SDLK_F1 && code <= SDLK_F12) {
        return Key(int(Key::F1) + (code - SDLK_F1));
    }
    switch (code) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Key::Shift;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return Key::Control;
#ifdef __APPLE__
        case SDLK_LGUI:
        case SDLK_RGUI:
            return Key::Control;  // Command+C copies there
#endif
        case SDLK_PAGEUP:
            return Key::PageUp;
        case SDLK_PAGEDOWN:
            return Key::PageDown;
        default:
            return Key::None;
    }
}

// The remembered size, bounded; none when there is no file or it does not hold one.
std::optional<WindowSize> LoadWindowSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing with exceptions off turns malformed or empty text into a discarded value, which
    // fails the is_object test below.
    const auto document = nlohmann::json::parse(text.str(), nullptr, false);
    // The contains tests must come first, since operator[] on a const document requires the key to
    // exist. A fractional width such as 800.5 counts as no remembered size.
    if (!document.is_object() || !document.contains("width") || !document.contains("height") ||
        !document["width"].is_number_integer() || !document["height"].is_number_integer()) {
        return std::nullopt;
    }
    auto bounded = [](const nlohmann::json& value, int low, int high) {
        // Clamped as long long before narrowing, so a stored width of 5000000000 becomes 3840
        // instead of wrapping in the int.
        return int(std::clamp<long long>(value.get<long long>(), low, high));
    };
    return WindowSize{bounded(document["width"], WindowFit::kMinWidth, WindowFit::kMaxWidth),
                      bounded(document["height"], WindowFit::kMinHeight, WindowFit::kMaxHeight)};
}

// Through a temporary file and a rename, so a crash leaves the old size or the new one.
bool SaveWindowSize(const std::filesystem::path& file, WindowSize size) {
    const std::string text = nlohmann::json{{"width", size.width}, {"height", size.height}}.dump() + "\n";
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    // The temporary sits beside the real file, so the rename stays within one folder and replaces
    // the old file in one step.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as failure, and fsync puts the contents on disk before the rename makes
    // them the remembered size.
    bool saved = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size()) && ::fsync(fd) == 0;
    // The descriptor is closed even after a failed write, and an error reported only at close
    // still prevents the rename.
    if (fd >= 0 && ::close(fd) != 0) {
        saved = false;
    }
    if (saved && std::rename(temporary.c_str(), file.c_str()) != 0) {
        saved = false;
    }
    if (!saved) {
        std::error_code ignored;
        // The temporary may never have been created, so an error here is ignored; the return value
        // already tells of the failure.
        std::filesystem::remove(temporary, ignored);
    }
    return saved;
}

// The primary display's usable area (less panels and docks), else its whole area; a very large one when
// SDL knows neither, so nothing is cut.
WindowArea UsableArea() {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(0, &area) == 0 || SDL_GetDisplayBounds(0, &area) == 0) {
        return {area.x, area.y, area.w, area.h};
    }
    return {0, 0, WindowFit::kMaxWidth, WindowFit::kMaxHeight};
}

}  // namespace

// Each resource is stored in `backend` as soon as it exists, so an early return lets the
// destructor release just what was acquired. `fail` copies SDL's error text before that cleanup
// runs.
std::unique_ptr<WindowPlatform> WindowPlatform::Create(const AppOptions& options, std::string* error) {
    std::unique_ptr<WindowPlatform> backend(new WindowPlatform());
    auto fail = [&](const char* what) {
        if (error != nullptr) {
            *error = std::string(what) + ": " + SDL_GetError();
        }
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail("cannot start SDL video");
    }
    // Set only after a successful start, so the destructor does not quit a subsystem that this
    // object never started.
    backend->videoOpen_ = true;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");  // smooth scaling of pictures and punched texts
    backend->design_ = {std::max(1, options.width), std::max(1, options.height)};
    if (!options.dataDir.empty()) {
        // Without a data folder sizeFile_ stays empty, which turns RememberSize into a no-op.
        backend->sizeFile_ = options.dataDir / kSizeFileName;
        backend->remembered_ = LoadWindowSize(backend->sizeFile_);
        if (backend->remembered_) {
            // Starting from the loaded size means a window that opens and closes at that size
            // causes no write.
            backend->rememberedWidth_ = backend->remembered_->width;
            backend->rememberedHeight_ = backend->remembered_->height;
        }
    }
    // No window exists yet to ask about its borders, so this uses the assumed frame; FitToFrame
    // corrects the place afterwards.
    const WindowArea place = WindowFit::Place(UsableArea(), backend->remembered_, backend->design_);
    backend->window_ = SDL_CreateWindow("Tallyra Quiz", place.x, place.y, place.width, place.height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (backend->window_ == nullptr) {
        return fail("cannot open the window");
    }
    SDL_SetWindowMinimumSize(backend->window_, WindowFit::kMinWidth, WindowFit::kMinHeight);
    backend->FitToFrame(place);
    // Vsync is tried first; if that renderer cannot be made, one without it is accepted and vsync_
    // ends up false.
    backend->target_ = SDL_CreateRenderer(backend->window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (backend->target_ == nullptr) {
        backend->target_ = SDL_CreateRenderer(backend->window_, -1, 0);
    }
    if (backend->target_ == nullptr) {
        return fail("cannot make a renderer for the window");
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(backend->target_, &info) == 0) {
        // The software renderer accepts the flag but does not wait for the display.
        backend->software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        backend->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && !backend->software_;
    }
    // Text input must be on for SDL to send the SDL_TEXTINPUT events that PollEvents passes to
    // TypeText.
    SDL_StartTextInput();
    backend->MeasureSize();
    return backend;
}

// Teardown runs in reverse order of dependence: the size is read while the window exists, the GUI
// is detached and the UI renderer freed while target_ is valid, and target_ goes before its
// window. The GUI is the App's and is not owned here, so it must still be alive at this point.
WindowPlatform::~WindowPlatform() {
    if (window_ != nullptr) {
        RememberSize();
    }
    if (gui_ != nullptr) {
        gui_->Detach();
    }
    ui_.reset();
    if (target_ != nullptr) {
        SDL_DestroyRenderer(target_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    if (videoOpen_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void WindowPlatform::FitToFrame(WindowArea placed) {
    // The window manager says what it draws around the window once the window is up (not every driver can).
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // On failure the placement made with the assumed frame stands.
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) {
        return;
    }
    // On a 1920x1080 usable area a 720x1280 design was first placed at 587x1044; if the real frame
    // is only a 40-point title bar, the room is 1040 high and the window becomes 585x1040.
    const WindowArea place = WindowFit::Place(UsableArea(), remembered_, design_, {top, left, bottom, right});
    if (place == placed) {
        return;
    }
    SDL_SetWindowSize(window_, place.width, place.height);
    SDL_SetWindowPosition(window_, place.x, place.y);
}

// Needs both the window and target_. If the output size cannot be read, pixels are taken to equal
// points. pointSize_ is kept at 1 or more because PollEvents divides by it.
void WindowPlatform::MeasureSize() {
    int pointWidth = 0;
    int pointHeight = 0;
    SDL_GetWindowSize(window_, &pointWidth, &pointHeight);
    int width = pointWidth;
    int height = pointHeight;
    if (SDL_GetRendererOutputSize(target_, &width, &height) != 0) {
        width = pointWidth;
        height = pointHeight;
    }
    size_ = {float(width), float(height)};
    pointSize_ = {float(std::max(1, pointWidth)), float(std::max(1, pointHeight))};
    stale_ = true;
}

bool WindowPlatform::Fullscreen() const {
    // SDL's desktop full-screen value has more than one bit, one shared with plain full screen, so
    // the whole mask is compared rather than tested for non-zero.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void WindowPlatform::ToggleFullscreen() {
    SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Measured at once, so the events still queued are mapped with the new size.
    MeasureSize();
}

void WindowPlatform::Resize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    MeasureSize();
}

void WindowPlatform::RememberSize() {
    if (sizeFile_.empty() ||
        (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) != 0) {
        return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    if (width <= 0 || height <= 0) {
        return;
    }
    // A window manager may let a window be dragged smaller than its stated minimum; that is never kept.
    width = std::clamp(width, WindowFit::kMinWidth, WindowFit::kMaxWidth);
    // A window dragged to 200x300 is therefore remembered as 320x480.
    height = std::clamp(height, WindowFit::kMinHeight, WindowFit::kMaxHeight);
    if (width == rememberedWidth_ && height == rememberedHeight_) {
        return;
    }
    // The remembered values change only after a successful write, so a failed one is tried again
    // at the next resize or at close.
    if (SaveWindowSize(sizeFile_, {width, height})) {
        rememberedWidth_ = width;
        rememberedHeight_ = height;
    }
}

// Does its work once; later calls return at the first test. EndGui uses gui_ without calling this,
// so it relies on an earlier call such as BeginGui's.
void WindowPlatform::Bind(App& app) {
    if (ui_ != nullptr) {
        return;
    }
    const auto font = FontSet::Find(app.AssetsDir());
    ui_ = std::make_unique<Renderer>(target_, app.GetLog(), font);
    gui_ = &app.GetGui();
    gui_->AttachWindow(window_, target_);
}

void WindowPlatform::PollEvents(App& app) {
    Bind(app);
    Input& input = app.GetInput();
    // Mouse positions are in window points (fewer than pixels on HiDPI displays); the UI works in reference
    // units laid over the drawable's pixels.
    auto reference = [this](int x, int y) {
        // In an 800x600-point window with 1600x1200 pixels, the mouse at (400, 300) is at pixel
        // (800, 600) before the canvas mapping.
        const Vec2 pixel{float(x) * size_.x / pointSize_.x, float(y) * size_.y / pointSize_.y};
        return Canvas::ScreenToReference(pixel, size_);
    };
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // Events rarely come alone and are few: any of them draws the next frame, whatever its digests say.
        stale_ = true;
        gui_->ProcessEvent(event);
        switch (event.type) {
            case SDL_QUIT:
                app.Quit();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const Key key = KeyOf(event.key.keysym.sym);
                const bool down = event.type == SDL_KEYDOWN;
                // Repeats are excluded, otherwise holding F11 would keep flipping the mode. The
                // key still goes on to Input below.
                if (down && !event.key.repeat && event.key.keysym.sym == SDLK_F11) {
                    ToggleFullscreen();
                }
                // Held keys repeat only for erasing and moving the caret, as text fields expect.
                const bool repeats =
                    key == Key::Backspace || key == Key::Delete || key == Key::Left || key == Key::Right;
                // First presses and releases pass here; a held letter or Return sends no further
                // key events.
                if (key != Key::None && !event.key.repeat) {
                    input.KeyEvent(key, down);
                } else if (key != Key::None && repeats && down) {
                    // Each repeat goes down again, as if the key had been pressed anew.
                    input.KeyEvent(key, false);
                    input.KeyEvent(key, true);
                }
                break;
            }
            case SDL_TEXTINPUT:
                input.TypeText(event.text.text);
                break;
            case SDL_MOUSEMOTION:
                input.PointerMove(reference(event.motion.x, event.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    input.PointerButton(event.type == SDL_MOUSEBUTTONDOWN,
                                        reference(event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEWHEEL:
                input.Wheel(event.wheel.preciseY);
                break;
            case SDL_WINDOWEVENT:
                // SDL sends this event for sizes set by the program as well as by the user, so
                // Resize and dragging both reach RememberSize.
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    MeasureSize();
                    RememberSize();
                }
                break;
            default:
                break;
        }
    }
}

void WindowPlatform::Draw(App& app) {
    Bind(app);
    // The software renderer draws into the window's surface, which a resize replaces.
    SDL_Surface* pixels = software_ ? SDL_GetWindowSurface(window_) : nullptr;
    // Null unless the renderer is the software one. Both are set before each drawing, so neither
    // keeps a surface that a resize has replaced.
    ui_->SetPixelTarget(pixels);
    gui_->SetPixelTarget(pixels);
    ui_->Draw(app, size_);
}

// Makes the first of two decisions about drawing; the GUI pass has not run yet, so an unchanged UI
// may still be drawn in EndGui.
void WindowPlatform::Render(App& app) {
    frameUi_ = Renderer::Signature(app, size_);
    drawn_ = drawEveryFrame_ || stale_ || frameUi_ != shownUi_;
    if (drawn_) {
        Draw(app);
    }
}

void WindowPlatform::BeginGui(App& app) {
    Bind(app);
    // The pass runs even when Render drew nothing, because its digest is needed to tell whether
    // the GUI changed.
    gui_->BeginPass(size_, float(app.GetTime().DeltaTime()));
}

void WindowPlatform::EndGui(App& app) {
    gui_->EndPass();
    frameGui_ = gui_->DrawSignature();
    // If only the GUI changed, Render left drawn_ false; the UI is painted now and the GUI goes
    // over it below.
    if (!drawn_ && frameGui_ != shownGui_) {
        Draw(app);  // the pass draws over the UI, so both are drawn again
        drawn_ = true;
    }
    if (drawn_) {
        gui_->Draw();
    }
}

void WindowPlatform::EndFrame(App& app) {
    // Recorded before the early return, so PacesItself reports false after a skipped frame and
    // does not claim a vsync wait that never happened.
    presented_ = drawn_;
    if (!drawn_) {
        return;
    }
    SDL_RenderPresent(target_);
    // The shown digests change only with a present, so skipped frames go on being compared with
    // what is really on screen.
    shownUi_ = frameUi_;
    shownGui_ = frameGui_;
    stale_ = false;
    drawn_ = false;
    ++presentedFrames_;
}

std::string WindowPlatform::ClipboardText() const {
    char* text = SDL_GetClipboardText();  // never null: empty on failure
    std::string copy = text != nullptr ? text : "";
    // SDL hands the buffer to the caller, so it is freed once the text has been copied.
    SDL_free(text);
    return copy;
}

void WindowPlatform::SetClipboardText(const std::string& text) {
    SDL_SetClipboardText(text.c_str());
}

bool WindowPlatform::Capture(App& app, const std::filesystem::path& path, std::string* error) {
    Bind(app);
    // Drawn again into the back buffer and read from there; the frame's own drawing replaces it.
    Draw(app);
    gui_->Draw();
    // The back buffer now holds the capture's drawing, so the next Render must draw even if the
    // digests match.
    stale_ = true;
    const std::unique_ptr<Texture> shot = ui_->ReadPixels(size_);
    if (shot == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot read the window: ") + SDL_GetError();
        }
        return false;
    }
    return shot->SavePng(path, error);
}

}  // namespace engine::internal
