/*
 * Builds a modal login dialog from engine objects and hands it to a LoginDialogView, which takes
 * over from there. Open creates the root in KeptScene, lays out the title, fields, status line and
 * buttons on a panel, gives the view a pointer to each, and binds it to the social service, the
 * permissions and the callback. It returns without waiting for the player's answer. `view_`
 * remembers the dialog, so that a second Open while it is up is answered as cancelled.
 */
#include "sdk/social/InGameLoginDialog.h"

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace sdk::social {

namespace {

const engine::Color kPanel{0.96f, 0.96f, 0.98f, 1};
const engine::Color kField{1, 1, 1, 1};
const engine::Color kAccent{0.23f, 0.35f, 0.6f, 1};
const engine::Color kInk{0.1f, 0.1f, 0.15f, 1};
const engine::Color kFrame{0.62f, 0.64f, 0.7f, 1};
const engine::Color kHint{0.55f, 0.55f, 0.6f, 1};

engine::Object& Element(engine::Object& parent, const std::string& name, engine::Vec2 centre,
                        engine::Vec2 size) {
    engine::Object& object = parent.GetScene().CreateObject(name, &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    return object;
}

// The rect fills the parent, so `alignment` places the text within the parent's whole box.
// MakeField narrows the rect afterwards to get its margins.
engine::Text& Label(engine::Object& parent, const std::string& name, const std::string& text, int size,
                    engine::Color color, engine::TextAnchor alignment) {
    engine::Object& object = parent.GetScene().CreateObject(name, &parent);
    object.AddComponent<engine::RectTransform>().Stretch();
    auto& label = object.AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = size;
    label.color = color;
    label.alignment = alignment;
    return label;
}

engine::Button& MakeButton(engine::Object& parent, const std::string& name, engine::Vec2 centre,
                           engine::Vec2 size, engine::Color color, engine::Color ink) {
    engine::Object& object = Element(parent, name, centre, size);
    object.AddComponent<engine::Image>().color = color;
    auto& button = object.AddComponent<engine::Button>();
    // The caption starts empty; the button's user fills it in, as Open does for Cancel.
    Label(object, "Text", "", 44, ink, engine::TextAnchor::MiddleCenter);
    return button;
}

// A field in the desktop's look: a white box with a grey frame, blue while it has the keyboard and red
// when it refuses a character; with `counted`, the count against its limit at its right.
engine::InputField& MakeField(engine::Object& parent, const std::string& name, engine::Vec2 centre,
                              const std::string& placeholder, engine::InputContentType type, int limit,
                              bool counted = false) {
    constexpr float kMargin = 24;
    constexpr float kCounterWidth = 110;
    engine::Object& object = Element(parent, name, centre, {760, 110});
    object.AddComponent<engine::Image>().color = kField;
    object.AddComponent<engine::RectMask>();
    auto& field = object.AddComponent<engine::InputField>();
    field.frameWidth = 3;
    field.frameColor = kFrame;
    field.focusedFrameColor = kAccent;
    field.textComponent = &Label(object, "Text", "", 44, kInk, engine::TextAnchor::MiddleLeft);
    field.placeholder = &Label(object, "Placeholder", placeholder, 44, kHint, engine::TextAnchor::MiddleLeft);
    // A margin inside the box for the text and the placeholder, and room for the counter.
    const float right = counted ? kCounterWidth + kMargin : kMargin;
    // On a stretched rect a negative sizeDelta is what the text gives up of the box, and the shift
    // splits it unevenly. With a counter, `right` is 134: the width is 760 - 158 = 602 and the
    // centre moves by -55, which leaves 24 free on the left and 134 on the right. Without one,
    // `right` is 24, the width 712 and the shift 0.
    for (engine::Text* text : {field.textComponent, field.placeholder}) {
        auto* rect = text->GetObject().GetComponent<engine::RectTransform>();
        rect->sizeDelta = {-kMargin - right, 0};
        rect->anchoredPosition = {(kMargin - right) / 2, 0};
        text->wrap = false;
    }
    // The counter's rect keeps a margin of 24 on both sides and its text is right-aligned, so it
    // ends 24 from the right edge. The entry stops 134 from that edge, which leaves the counter
    // 110 of its own.
    if (counted) {
        field.counter = &Label(object, "Counter", "", 30, kHint, engine::TextAnchor::MiddleRight);
        auto* rect = field.counter->GetObject().GetComponent<engine::RectTransform>();
        rect->sizeDelta = {-2 * kMargin, 0};
    }
    field.contentType = type;
    field.characterLimit = limit;
    return field;
}

}  // namespace

void InGameLoginDialog::Open(Social& social, std::vector<std::string> permissions,
                             std::function<void(const LoginResult&)> done) {
    // One dialog at a time: the open one keeps its own permissions and callback, and this request
    // is dropped. Its `done` runs before Open returns, so a caller must be ready for the result
    // inside the call; an empty `done` is skipped.
    if (view_) {
        LoginResult result;
        result.cancelled = true;
        if (done) {
            done(result);
        }
        return;
    }
    auto& scenes = app_.GetSceneManager();
    engine::Object& root = scenes.KeptScene().CreateObject("SocialLoginDialog");
    root.AddComponent<engine::Canvas>().sortOrder = kSortOrder;
    root.AddComponent<engine::RectTransform>().Stretch();

    // An overlay: nothing below the dialog takes a press or a key while it is open, and Escape cancels it.
    auto& overlay = root.AddComponent<engine::Overlay>();
    engine::Object& backdrop = root.GetScene().CreateObject("SocialLoginBackdrop", &root);
    backdrop.AddComponent<engine::RectTransform>().Stretch();
    backdrop.AddComponent<engine::Image>().color = {0, 0, 0, 0.6f};

    // The children are placed by their centres, measured from the middle of the panel. Its edges
    // lie at 575 and -575: the title covers 420 to 520 and the Cancel button -530 to -430. A new
    // row has to fit between its neighbours by the same sum.
    engine::Object& panel = Element(root, "SocialLoginPanel", {0, 0}, {900, 1150});
    panel.AddComponent<engine::Image>().color = kPanel;

    auto& view = root.AddComponent<LoginDialogView>();
    engine::Object& title = Element(panel, "SocialLoginTitle", {0, 470}, {760, 100});
    view.title = &title.AddComponent<engine::Text>();
    view.title->fontSize = 64;
    view.title->color = kInk;
    view.title->alignment = engine::TextAnchor::MiddleCenter;
    view.nameField = &MakeField(panel, "SocialLoginNameField", {0, 320}, "Name",
                                engine::InputContentType::Standard, 64, true);
    view.emailField = &MakeField(panel, "SocialLoginEmailField", {0, 180}, "E-mail",
                                 engine::InputContentType::Standard, 254);
    view.passwordField = &MakeField(panel, "SocialLoginPasswordField", {0, 40}, "Password",
                                    engine::InputContentType::Password, 128);
    // Starts without text, so it shows nothing until a message is put into it; the red colour is
    // set once here.
    engine::Object& status = Element(panel, "SocialLoginStatus", {0, -80}, {760, 90});
    view.status = &status.AddComponent<engine::Text>();
    view.status->fontSize = 36;
    view.status->color = {0.7f, 0.1f, 0.1f, 1};
    view.status->alignment = engine::TextAnchor::MiddleCenter;
    view.submitButton =
        &MakeButton(panel, "SocialLoginSubmitButton", {0, -210}, {760, 120}, kAccent, engine::Color::White());
    view.switchButton = &MakeButton(panel, "SocialLoginSwitchButton", {0, -350}, {760, 100}, kPanel, kAccent);
    view.cancelButton = &MakeButton(panel, "SocialLoginCancelButton", {0, -480}, {760, 100}, kPanel, kInk);
    // Label() gives a pointer, so it is checked before use. The title and the other two buttons
    // get no text in Open.
    if (auto* label = view.cancelButton->Label()) {
        label->text = "Cancel";
    }
    // Comes after all the widget pointers are set, so that the view can use any of them from here
    // on. `permissions` and `done` are moved away and must not be used below.
    view.Bind(social, std::move(permissions), std::move(done));
    // The view is captured by reference, which holds because the overlay and the view are
    // components of the same root object. Moving one of them to another object would break that.
    overlay.onBack = [&view] { view.CancelClicked(); };
    // From now on the check at the top of Open turns further requests away.
    view_ = engine::ComponentRef<LoginDialogView>(view);
}

}  // namespace sdk::social
