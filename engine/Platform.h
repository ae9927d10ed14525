#pragma once

#include <filesystem>
#include <string>

#include "engine/Math.h"

namespace engine {

class App;

// What an App needs from the platform it runs on: events in, pictures out. The App calls these at fixed
// points of its frame (see App::Frame); every hook but ScreenSize may do nothing.
class Platform {
public:
    virtual ~Platform() = default;

    // Input step: hand the platform's events (keys, pointer, text, wheel, resize, quit) to the App's Input.
    virtual void PollEvents(App& app) {}
    // Draws the retained UI of the loaded scenes.
    virtual void Render(App& app) {}
    // Around the immediate-mode pass, in which the App calls every active component's OnGUI.
    virtual void BeginGui(App& app) {}
    virtual void EndGui(App& app) {}
    // Last step of a frame: show it, and wait for the next one when the platform paces itself.
    virtual void EndFrame(App& app) {}
    // True when EndFrame already waits for the display, so the App must not pace on its own.
    virtual bool PacesItself() const { return false; }

    // The desktop's clipboard, as plain UTF-8 text; empty when it holds no text.
    virtual std::string ClipboardText() const { return {}; }
    virtual void SetClipboardText(const std::string& text) {}

    // The screen (or window) size in pixels.
    virtual Vec2 ScreenSize() const = 0;
    // Writes the current picture of the screen as a PNG file. False with `error` set when it cannot.
    virtual bool Capture(App& app, const std::filesystem::path& path, std::string* error) {
        if (error != nullptr) {
            *error = "this backend cannot capture the screen";
        }
        return false;
    }
};

}  // namespace engine
