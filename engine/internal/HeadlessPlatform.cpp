/*
 * Runs an App without a window by drawing into an SDL surface in memory. The surface, its software
 * renderer and the UI renderer are made together by the first call that needs a picture, then
 * reused until destruction. In a frame that draws, Render puts down the UI and EndGui lays the GUI
 * pass over it; Capture repeats that order on demand and saves what it reads back.
 */
#include "engine/internal/HeadlessPlatform.h"

#include <SDL.h>

#include "engine/App.h"
#include "engine/Gui.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/internal/FontSet.h"

namespace engine::internal {

HeadlessPlatform::HeadlessPlatform(int width, int height)
    : size_{static_cast<float>(width), static_cast<float>(height)} {}

// Users go before what they use: the Gui and the UI renderer let go while the SDL renderer still
// exists, and the surface it draws into is freed last. The App's Gui must still be alive here,
// since gui_ is a plain pointer to it.
HeadlessPlatform::~HeadlessPlatform() {
    if (gui_ != nullptr) {
        gui_->Detach();
    }
    ui_.reset();
    if (target_ != nullptr) {
        SDL_DestroyRenderer(target_);
    }
    if (surface_ != nullptr) {
        SDL_FreeSurface(surface_);
    }
}

bool HeadlessPlatform::EnsureTarget(App& app, std::string* error) {
    if (target_ != nullptr) {
        return true;
    }
    // Fractions are dropped and anything below 1 becomes 1, so a size of 0 x 600 makes a 1 x 600
    // surface.
    const int width = std::max(1, int(size_.x));
    const int height = std::max(1, int(size_.y));
    // The window's own format: SDL's software renderer has fast copies into it.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    target_ = surface_ != nullptr ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
    if (target_ == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot make the software renderer: ") + SDL_GetError();
        }
        return false;
    }
    ui_ = std::make_unique<Renderer>(target_, app.GetLog(), FontSet::Find(app.AssetsDir()));
    ui_->SetPixelTarget(surface_);
    gui_ = &app.GetGui();
    gui_->AttachRenderer(target_);
    gui_->SetPixelTarget(surface_);
    return true;
}

void HeadlessPlatform::Render(App& app) {
    if (drawEveryFrame_ && EnsureTarget(app, nullptr)) {
        ui_->Draw(app, size_);
    }
}

void HeadlessPlatform::BeginGui(App& app) {
    app.GetGui().BeginPass(size_, float(app.GetTime().DeltaTime()));
}

void HeadlessPlatform::EndGui(App& app) {
    app.GetGui().EndPass();
    // Render has already made the target in such a frame; if that failed, the pass still ends but
    // goes undrawn.
    if (drawEveryFrame_ && target_ != nullptr) {
        app.GetGui().Draw();
    }
}

bool HeadlessPlatform::Capture(App& app, const std::filesystem::path& path, std::string* error) {
    if (!EnsureTarget(app, error)) {
        return false;
    }
    // The UI as it stands now, under the last OnGUI pass.
    ui_->Draw(app, size_);
    app.GetGui().Draw();
    const std::unique_ptr<Texture> shot = ui_->ReadPixels(size_);
    if (shot == nullptr) {
        if (error != nullptr) {
            *error = std::string("cannot read the picture: ") + SDL_GetError();
        }
        return false;
    }
    return shot->SavePng(path, error);
}

}  // namespace engine::internal
