#pragma once

#include <memory>
#include <string>

#include "engine/Platform.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {
class Gui;
class Renderer;
}  // namespace engine

namespace engine::internal {

// No window and no events of its own: input comes only from simulation. The OnGUI pass runs every frame
// (ImGui lays out without a window); pictures are drawn only for a capture, or every frame once asked,
// by SDL's software renderer into pixels in memory, so no display is ever needed.
class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform(int width, int height);
    ~HeadlessPlatform() override;

    void Render(App& app) override;
    void BeginGui(App& app) override;
    void EndGui(App& app) override;
    Vec2 ScreenSize() const override { return size_; }
    // A clipboard of the App's own: no desktop is shared, so two headless Apps never see each other's.
    std::string ClipboardText() const override { return clipboard_; }
    void SetClipboardText(const std::string& text) override { clipboard_ = text; }
    bool Capture(App& app, const std::filesystem::path& path, std::string* error) override;

    // Draw every frame, not only for captures (benchmarks, and tests of drawing itself).
    void SetDrawEveryFrame(bool draw) { drawEveryFrame_ = draw; }
    // The renderer once something was drawn, else null.
    Renderer* GetRenderer() const { return ui_.get(); }

private:
    bool EnsureTarget(App& app, std::string* error);

    Vec2 size_;
    std::string clipboard_;
    bool drawEveryFrame_ = false;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* target_ = nullptr;
    std::unique_ptr<Renderer> ui_;
    Gui* gui_ = nullptr;  // the App's, while attached to target_
};

}  // namespace engine::internal
