/*
 * Performs a player's actions on a running App and reports what cannot be done as a PlayerError.
 * Actions on an element look it up by name, check that it can be used, hand the input or value
 * over and then run a frame so the game reacts before the call returns. Readers look elements up
 * the same way but run no frame, so they show the state the last one left.
 */
#include "engine/ScriptedPlayer.h"

#include <cstdio>

#include "engine/App.h"
#include "engine/Gui.h"
#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

std::string Quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

std::string FormatSeconds(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", seconds);
    return buffer;
}

}  // namespace

Object& ScriptedPlayer::Element(std::string_view name) const {
    // FindAny also returns inactive objects, so a hidden element is found here and it is up to the
    // caller to refuse it.
    Object* object = app_.GetSceneManager().FindAny(name);
    if (object == nullptr) {
        throw PlayerError("no element named " + Quoted(name));
    }
    return *object;
}

void ScriptedPlayer::Load(std::string_view scene) {
    SceneManager& scenes = app_.GetSceneManager();
    // Checked first because LoadScene would only log the unknown name and return false.
    if (!scenes.IsRegistered(scene)) {
        throw PlayerError("no scene named " + Quoted(scene));
    }
    scenes.LoadScene(scene);
    app_.RunUntil([&] { return !scenes.LoadPending(); }, 60);
    // The new scene's builder or a hook may request another load, which keeps LoadPending true and
    // runs on to that scene; the name then no longer matches.
    if (scenes.CurrentSceneName() != scene) {
        throw PlayerError("the scene " + Quoted(scene) + " was replaced by " +
                          Quoted(scenes.CurrentSceneName()));
    }
}

void ScriptedPlayer::UntilScene(std::string_view scene, double maxSeconds) {
    SceneManager& scenes = app_.GetSceneManager();
    if (!app_.RunUntil([&] { return scenes.CurrentSceneName() == scene; }, maxSeconds)) {
        throw PlayerError("the scene " + Quoted(scene) + " did not come within " + FormatSeconds(maxSeconds) +
                          " s (the current scene is " + Quoted(scenes.CurrentSceneName()) + ")");
    }
}

namespace {

// A control a player could use now: shown and interactable.
Selectable& Usable(Object& object, std::string_view name) {
    auto* control = object.GetComponent<Selectable>();
    if (control == nullptr) {
        throw PlayerError(Quoted(name) + " is not a button or other control");
    }
    if (!object.ActiveInHierarchy()) {
        throw PlayerError(Quoted(name) + " is hidden");
    }
    if (!control->IsInteractable()) {
        throw PlayerError(Quoted(name) + " is not interactable");
    }
    return *control;
}

}  // namespace

void ScriptedPlayer::Click(std::string_view name) {
    // A button of the OnGUI pass has no object: it is pressed by its label, if the last pass drew it.
    if (app_.GetSceneManager().FindAny(name) == nullptr && app_.GetGui().ButtonCount(name) > 0) {
        // An object of that name, even an inactive one, takes precedence over a label, so this
        // path is only for names no object has.
        app_.GetGui().Click(std::string(name));
        app_.Frame();
        return;
    }
    Object& object = Element(name);
    Selectable& control = Usable(object, name);
    Vec2 centre = RectTransform::Place(object).rect.Center();
    EventSystem& events = app_.GetEventSystem();
    // Being usable is not enough: the control found at the centre must be this very one. Otherwise
    // the error names what is in the way, the element hit there or else the object of the top
    // overlay.
    if (events.RaycastSelectable(centre) != &control) {
        const Object* over = events.RaycastElement(centre);
        if (over == nullptr) {
            if (const Overlay* overlay = events.TopOverlay()) {
                over = &overlay->GetObject();
            }
        }
        throw PlayerError(Quoted(name) + " cannot be reached at its centre" +
                          (over != nullptr ? ": " + Quoted(over->Name()) + " is over it" : ""));
    }
    app_.GetInput().Click(centre);
    app_.Frame();
}

void ScriptedPlayer::Type(std::string_view name, std::string_view text) {
    Object& object = Element(name);
    auto* field = object.GetComponent<InputField>();
    if (field == nullptr) {
        throw PlayerError(Quoted(name) + " is not an input field");
    }
    // This also covers a field that kept the focus but has since been hidden or disabled, for
    // which Click and its checks are skipped.
    Usable(object, name);
    if (!field->IsFocused()) {
        // Click runs a frame of its own, so the field can take the focus before the text arrives.
        Click(name);
    }
    app_.GetInput().TypeText(std::string(text));
    app_.Frame();
}

void ScriptedPlayer::Key(engine::Key key, const std::vector<engine::Key>& held) {
    Input& input = app_.GetInput();
    for (engine::Key modifier : held) {
        input.KeyEvent(modifier, true);
    }
    input.PressKey(key);
    app_.Frame();
    // The releases are entered after the frame, so the key press is processed with the modifiers
    // still down.
    for (engine::Key modifier : held) {
        input.KeyEvent(modifier, false);
    }
}

void ScriptedPlayer::Slide(std::string_view name, float value) {
    Object& object = Element(name);
    auto* slider = object.GetComponent<Slider>();
    if (slider == nullptr) {
        throw PlayerError(Quoted(name) + " is not a slider");
    }
    Usable(object, name);
    slider->SetValue(value);
    app_.Frame();
}

void ScriptedPlayer::Wait(double seconds) {
    app_.RunSeconds(seconds);
}

void ScriptedPlayer::Frames(int count) {
    app_.RunFrames(count);
}

std::string ScriptedPlayer::Text(std::string_view name) const {
    Object& object = Element(name);
    if (auto* field = object.GetComponent<InputField>()) {
        return field->GetText();
    }
    if (auto* text = object.GetComponent<engine::Text>()) {
        return text->text;
    }
    if (auto* button = object.GetComponent<Button>()) {
        // A button may have no label, in which case the search falls through to the error.
        if (engine::Text* label = button->Label()) {
            return label->text;
        }
    }
    throw PlayerError(Quoted(name) + " has no text");
}

bool ScriptedPlayer::Shown(std::string_view name) const {
    return Element(name).ActiveInHierarchy();
}

Color ScriptedPlayer::Tint(std::string_view name) const {
    Object& object = Element(name);
    // The control's target graphic comes first, so it wins over an Image on the same object;
    // without one, the object's own Image and then its Text are tried.
    if (auto* control = object.GetComponent<Selectable>();
        control != nullptr && control->targetGraphic != nullptr) {
        return control->targetGraphic->color;
    }
    if (auto* image = object.GetComponent<Image>()) {
        return image->color;
    }
    if (auto* text = object.GetComponent<engine::Text>()) {
        return text->color;
    }
    throw PlayerError(Quoted(name) + " has no colour");
}

bool ScriptedPlayer::Interactable(std::string_view name) const {
    // Unlike Usable, this does not test ActiveInHierarchy, so it gives an answer for hidden
    // controls as well.
    auto* control = Element(name).GetComponent<Selectable>();
    if (control == nullptr) {
        throw PlayerError(Quoted(name) + " is not a button or other control");
    }
    return control->IsInteractable();
}

void ScriptedPlayer::Screenshot(const std::filesystem::path& path) {
    std::string error;
    if (!app_.Screenshot(path, &error)) {
        throw PlayerError("no screenshot written to " + path.string() + ": " + error);
    }
}

}  // namespace engine
