#pragma once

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

// The `sdl` backend: a resizable window (540 x 960 unless told) drawn by SDL's renderer, presented with
// vsync where the driver offers it (the App paces to 60 Hz otherwise). Window events become Input events:
// keys (Android's back key is Escape), typed text, the mouse in reference units, the wheel, resizes and
// closing the window (Quit). Dear ImGui sees the same events through its SDL platform backend.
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
    bool Capture(App& app, const std::filesystem::path& path, std::string* error) override;

    Renderer* GetRenderer() const { return ui_.get(); }

private:
    WindowBackend() = default;
    void Bind(App& app);
    void MeasureSize();
    void Draw(App& app);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    bool videoOpen_ = false;
    bool vsync_ = false;
    bool software_ = false;
    Vec2 size_;
    std::unique_ptr<Renderer> ui_;
    Gui* gui_ = nullptr;
};

}  // namespace engine::internal
