#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/AppOptions.h"
#include "engine/Backend.h"

struct SDL_Window;
struct SDL_Renderer;

namespace engine {
class Gui;
class Renderer;
}  // namespace engine

namespace engine::internal {

// The `sdl` backend: a resizable window drawn by SDL's renderer, presented with vsync where the driver
// offers it (the App paces to 60 Hz otherwise). Window events become Input events: keys (Android's back key
// is Escape), typed text, the mouse in reference units, the wheel, resizes and closing the window (Quit).
// Dear ImGui sees the same events through its SDL platform backend.
//
// The window opens at the size it last had (kept in "window.json" in the data folder, rewritten atomically
// on every resize and on close, bounded to kMinSize..kMaxSize), else at the options' size. F11 toggles full
// screen on the desktop's mode; a full-screen or maximised size is never the one remembered. On HiDPI
// displays everything is drawn at the drawable's pixel size, and the mouse is mapped from window points to
// those pixels.
class WindowBackend : public Backend {
public:
    // Null, with `error` set, when no window can be opened (no display, no video driver).
    static std::unique_ptr<WindowBackend> Create(const AppOptions& options, std::string* error);
    ~WindowBackend() override;

    void PollEvents(App& app) override;
    void Render(App& app) override;
    void BeginGui(App& app) override;
    void EndGui(App& app) override;
    void EndFrame(App& app) override;
    bool PacesItself() const override { return vsync_; }
    Vec2 ScreenSize() const override { return size_; }
    // SDL's, which is the desktop's.
    std::string ClipboardText() const override;
    void SetClipboardText(const std::string& text) override;
    bool Capture(App& app, const std::filesystem::path& path, std::string* error) override;

    Renderer* GetRenderer() const { return ui_.get(); }
    SDL_Window* Window() const { return window_; }
    bool Fullscreen() const;
    void ToggleFullscreen();

    static constexpr const char* kSizeFileName = "window.json";
    static constexpr int kMinWidth = 320;
    static constexpr int kMinHeight = 480;
    static constexpr int kMaxWidth = 3840;
    static constexpr int kMaxHeight = 2160;

private:
    WindowBackend() = default;
    void Bind(App& app);
    void MeasureSize();
    void Draw(App& app);
    // Writes the window's size when it is a plain window whose size changed since the last write.
    void RememberSize();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    bool videoOpen_ = false;
    bool vsync_ = false;
    bool software_ = false;
    Vec2 size_;        // drawable pixels
    Vec2 pointSize_;   // window points, the mouse's units
    std::filesystem::path sizeFile_;
    int rememberedWidth_ = 0;
    int rememberedHeight_ = 0;
    std::unique_ptr<Renderer> ui_;
    Gui* gui_ = nullptr;
};

}  // namespace engine::internal
