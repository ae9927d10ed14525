/*
 * Start loads the next file number from the preferences into state shared through the app; the
 * static OnTakeScreenshot uses it and stores the next one. With nothing stored, numbering begins
 * at 1.
 */
#include "menus/TakeScreenshot.h"

#include <filesystem>
#include <string>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"

namespace tallyra {

void TakeScreenshot::Start() {
    GetApp().Statics<Shared>().number = GetApp().GetPrefs().GetInt("Screenshots", 1);
}

void TakeScreenshot::OnTakeScreenshot(engine::App& app) {
    auto& shared = app.Statics<Shared>();
    const std::filesystem::path folder = app.DataDir() / "screenshots";
    std::error_code ignored;
    // A folder that already exists is no error; a real failure here is left to show up when the
    // capture is written.
    std::filesystem::create_directories(folder, ignored);
    const auto path = folder / ("ScreenShots_Marlowe" + std::to_string(shared.number) + ".png");
    std::string error;
    if (!app.Screenshot(path, &error)) {
        app.GetLog().Error("Could not write the screenshot " + path.string() + ": " + error);
    }
    shared.number += 1;
    app.GetPrefs().SetInt("Screenshots", shared.number);
}

}  // namespace tallyra
