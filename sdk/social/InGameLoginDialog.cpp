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
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace sdk::social {

namespace {

const engine::Color kPanel{0.96f, 0.96f, 0.98f, 1};
const engine::Color kField{1, 1, 1, 1};
const engine::Color kAccent{0.23f, 0.35f, 0.6f, 1};
const engine::Color kInk{0.1f, 0.1f, 0.15f, 1};

engine::Object& Element(engine::Object& parent, const std::string& name, engine::Vec2 centre, engine::Vec2 size) {
    engine::Object& object = parent.GetScene().CreateObject(name, &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    return object;
}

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

engine::Button& MakeButton(engine::Object& parent, const std::string& name, engine::Vec2 centre, engine::Vec2 size,
                           engine::Color color, engine::Color ink) {
    engine::Object& object = Element(parent, name, centre, size);
    object.AddComponent<engine::Image>().color = color;
    auto& button = object.AddComponent<engine::Button>();
    Label(object, "Text", "", 44, ink, engine::TextAnchor::MiddleCenter);
    return button;
}

engine::InputField& MakeField(engine::Object& parent, const std::string& name, engine::Vec2 centre,
                              const std::string& placeholder, engine::InputContentType type, int limit) {
    engine::Object& object = Element(parent, name, centre, {760, 110});
    object.AddComponent<engine::Image>().color = kField;
    auto& field = object.AddComponent<engine::InputField>();
    field.textComponent = &Label(object, "Text", "", 44, kInk, engine::TextAnchor::MiddleLeft);
    field.placeholder = &Label(object, "Placeholder", placeholder, 44, {0.55f, 0.55f, 0.6f, 1},
                               engine::TextAnchor::MiddleLeft);
    // A margin inside the box for the text and the placeholder.
    field.textComponent->GetObject().GetComponent<engine::RectTransform>()->sizeDelta = {-48, 0};
    field.placeholder->GetObject().GetComponent<engine::RectTransform>()->sizeDelta = {-48, 0};
    field.contentType = type;
    field.characterLimit = limit;
    return field;
}

}  // namespace

void InGameLoginDialog::Open(Social& social, std::vector<std::string> permissions,
                             std::function<void(const LoginResult&)> done) {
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

    engine::Object& panel = Element(root, "SocialLoginPanel", {0, 0}, {900, 1150});
    panel.AddComponent<engine::Image>().color = kPanel;

    auto& view = root.AddComponent<LoginDialogView>();
    engine::Object& title = Element(panel, "SocialLoginTitle", {0, 470}, {760, 100});
    view.title = &title.AddComponent<engine::Text>();
    view.title->fontSize = 64;
    view.title->color = kInk;
    view.title->alignment = engine::TextAnchor::MiddleCenter;
    view.nameField = &MakeField(panel, "SocialLoginNameField", {0, 320}, "Name", engine::InputContentType::Standard, 64);
    view.emailField = &MakeField(panel, "SocialLoginEmailField", {0, 180}, "E-mail", engine::InputContentType::Standard, 254);
    view.passwordField =
        &MakeField(panel, "SocialLoginPasswordField", {0, 40}, "Password", engine::InputContentType::Password, 128);
    engine::Object& status = Element(panel, "SocialLoginStatus", {0, -80}, {760, 90});
    view.status = &status.AddComponent<engine::Text>();
    view.status->fontSize = 36;
    view.status->color = {0.7f, 0.1f, 0.1f, 1};
    view.status->alignment = engine::TextAnchor::MiddleCenter;
    view.submitButton = &MakeButton(panel, "SocialLoginSubmitButton", {0, -210}, {760, 120}, kAccent, engine::Color::White());
    view.switchButton = &MakeButton(panel, "SocialLoginSwitchButton", {0, -350}, {760, 100}, kPanel, kAccent);
    view.cancelButton = &MakeButton(panel, "SocialLoginCancelButton", {0, -480}, {760, 100}, kPanel, kInk);
    if (auto* label = view.cancelButton->Label()) {
        label->text = "Cancel";
    }
    view.Bind(social, std::move(permissions), std::move(done));
    overlay.onBack = [&view] { view.CancelClicked(); };
    view_ = engine::ComponentRef<LoginDialogView>(view);
}

}  // namespace sdk::social
