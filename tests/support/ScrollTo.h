#pragma once

#include <string>
#include <string_view>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ScriptedPlayer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace tallyra::test {

// Turns the mouse wheel over the scrolling list that holds the named control until the control can be
// pressed at its centre, as a player scrolls to a row below the fold. PlayerError when it never comes.
inline void ScrollTo(engine::App& app, std::string_view name, int maxSteps = 200) {
    engine::ScriptedPlayer player(app);
    engine::Object& element = player.Element(name);
    engine::ScrollRect* list = nullptr;
    for (engine::Object* above = element.Parent(); above != nullptr && list == nullptr;
         above = above->Parent()) {
        list = above->GetComponent<engine::ScrollRect>();
    }
    if (list == nullptr) {
        throw engine::PlayerError("'" + std::string(name) + "' is in no scrolling list");
    }
    auto* control = element.GetComponent<engine::Selectable>();
    for (int step = 0; step < maxSteps; ++step) {
        const engine::Vec2 centre = engine::RectTransform::Place(element).rect.Center();
        if (control != nullptr && app.GetEventSystem().RaycastSelectable(centre) == control) {
            return;
        }
        const engine::Rect view = list->ViewRect();
        app.GetInput().PointerMove(view.Center());
        // Below the view: wheel down (negative), bringing later rows up; above it: wheel up.
        app.GetInput().Wheel(centre.y < view.Center().y ? -1.0f : 1.0f);
        app.Frame();
    }
    throw engine::PlayerError("'" + std::string(name) + "' could not be scrolled into view");
}

}  // namespace tallyra::test
