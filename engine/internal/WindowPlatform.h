#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/AppOptions.h"
#include "engine/Platform.h"
#include "engine/internal/WindowFit.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {
class Gui;
class Renderer;
}  // namespace engine

namespace engine::internal {

// The `sdl` backend: a resizable window drawn by SDL's renderer, presented with vsync where the driver
// offers it (the App paces to 60 Hz otherwise). A frame that would show what the window already shows (the
// same retained UI and OnGUI pass, by their digests, and no window event since) is neither drawn nor
// presented, so an idle screen costs next to nothing. Window events become Input events: keys (Android's back
// key is Escape), typed text, the mouse in reference units, the wheel, resizes and closing the window (Quit).
// Dear ImGui sees the same events through its SDL platform backend.
//
// The window opens at the size it last had (kept in "window.json" in the data folder, rewritten atomically
// on every resize and on close, bounded to WindowFit's kMin..kMax), else at the options' size, both fitted
// into the primary display's usable area by WindowFit; it cannot be made smaller than kMin. F11 toggles full
// screen on the desktop's mode; a full-screen or maximised size is never the one remembered. On HiDPI
// displays everything is drawn at the drawable's pixel size, and the mouse is mapped from window points to
// those pixels.
class WindowPlatform : public Platform {
public:
    // Null, with `error` set, when no window can be opened (no display, no video driver).
    static std::unique_ptr<WindowPlatform> Create(const AppOptions& options, std::string* error);
    ~WindowPlatform() override;

    void PollEvents(App& app) override;
    void Render(App& app) override;
    void BeginGui(App& app) override;
    void EndGui(App& app) override;
    void EndFrame(App& app) override;
    // Vsync waits only in frames that are presented.
    bool PacesItself() const override { return vsync_ && presented_; }
    Vec2 ScreenSize() const override { return size_; }
    // SDL's, which is the desktop's.
    std::string ClipboardText() const override;
    void SetClipboardText(const std::string& text) override;
    bool Capture(App& app, const std::filesystem::path& path, std::string* error) override;

    Renderer* GetRenderer() const { return ui_.get(); }
    // Frames shown since the window opened.
    long long PresentedFrames() const { return presentedFrames_; }
    // Draw and present every frame, changed or not (benchmarks of drawing).
    void SetDrawEveryFrame(bool draw) { drawEveryFrame_ = draw; }
    SDL_Window* Window() const { return window_; }
    bool Fullscreen() const;
    void ToggleFullscreen();
    // Sets the window's size in points, as a player dragging its corner would (benchmarks and tests that
    // need a size the display cannot fit).
    void Resize(int width, int height);

    static constexpr const char* kSizeFileName = "window.json";

private:
    WindowPlatform() = default;
    void Bind(App& app);
    // Places the window again when the window manager's frame differs from the one `placed` assumed.
    void FitToFrame(WindowArea placed);
    void MeasureSize();
    void Draw(App& app);
    // Writes the window's size when it is a plain window whose size changed since the last write.
    void RememberSize();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    bool videoOpen_ = false;
    bool vsync_ = false;
    bool software_ = false;
    Vec2 size_;       // drawable pixels
    Vec2 pointSize_;  // window points, the mouse's units
    std::filesystem::path sizeFile_;
    WindowSize design_;
    std::optional<WindowSize> remembered_;
    int rememberedWidth_ = 0;
    int rememberedHeight_ = 0;
    std::unique_ptr<Renderer> ui_;
    Gui* gui_ = nullptr;

    // Frame skipping: what the window shows, by digest, and what this frame would show.
    bool drawEveryFrame_ = false;
    bool stale_ = true;  // a window event (expose, resize) since the last present: what shows may be gone
    std::uint64_t shownUi_ = 0;
    std::uint64_t shownGui_ = 0;
    std::uint64_t frameUi_ = 0;
    std::uint64_t frameGui_ = 0;
    bool drawn_ = false;  // this frame was drawn, so it is presented
    bool presented_ = false;
    long long presentedFrames_ = 0;
};

}  // namespace engine::internal
