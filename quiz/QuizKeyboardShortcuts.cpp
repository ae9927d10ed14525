/*
 * Walks a fixed table of keys and buttons on every Update and runs the onClick of a pressed key's
 * button once the null, interactable, handler and cover tests pass.
 */
#include "quiz/QuizKeyboardShortcuts.h"

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace tallyra {

void QuizKeyboardShortcuts::Update() {
    engine::App& app = GetApp();
    const engine::Input& input = app.GetInput();
    if (!input.KeysAllowed()) {
        return;
    }
    const std::pair<engine::Key, engine::Button*> keys[] = {{engine::Key::Num1, ButtonA},
                                                            {engine::Key::Num2, ButtonB},
                                                            {engine::Key::Num3, ButtonC},
                                                            {engine::Key::Num4, ButtonD}};
    for (auto [key, button] : keys) {
        if (!input.GetKeyDown(key) || button == nullptr || !button->IsInteractable() || !button->onClick) {
            continue;
        }
        // The raycast aims at the button's own centre: when it answers with something other than
        // this button, the key has no effect.
        const engine::Vec2 centre = engine::RectTransform::Place(button->GetObject()).rect.Center();
        if (app.GetEventSystem().RaycastSelectable(centre) == button) {
            button->onClick();
        }
    }
}

}  // namespace tallyra
