#include "engine/ui/InputField.h"

#include <cctype>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) {
        count += IsContinuationByte(c) ? 0 : 1;
    }
    return count;
}

// The first `limit` characters (UTF-8 aware).
std::string FirstCharacters(const std::string& text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsContinuationByte(text[i]) && count++ == limit) {
            return text.substr(0, i);
        }
    }
    return text;
}

void RemoveLastCharacter(std::string& text) {
    while (!text.empty() && IsContinuationByte(text.back())) {
        text.pop_back();
    }
    if (!text.empty()) {
        text.pop_back();
    }
}

}  // namespace

std::string InputField::Accept(std::string text) const {
    std::string kept;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            continue;  // One line: no control characters.
        }
        if (contentType == InputContentType::IntegerNumber &&
            !(std::isdigit(byte) || (c == '-' && kept.empty()))) {
            continue;
        }
        kept += c;
    }
    if (characterLimit > 0) {
        kept = FirstCharacters(kept, static_cast<size_t>(characterLimit));
    }
    return kept;
}

void InputField::SetText(std::string text) {
    text = Accept(std::move(text));
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    Refresh();
    if (onValueChanged) {
        onValueChanged(text_);
    }
}

void InputField::SetTextWithoutNotify(std::string text) {
    text_ = Accept(std::move(text));
    Refresh();
}

std::string InputField::DisplayText() const {
    if (contentType == InputContentType::Password) {
        return std::string(CharacterCount(text_), asteriskChar);
    }
    return text_;
}

bool InputField::IsFocused() const {
    return GetApp().GetInput().FocusedInputField() == this;
}

void InputField::Focus() {
    if (IsInteractable()) {
        GetApp().GetInput().SetFocusedInputField(this);
    }
}

void InputField::Unfocus() {
    if (!IsFocused()) {
        return;
    }
    GetApp().GetInput().SetFocusedInputField(nullptr);
    if (onEndEdit) {
        onEndEdit(text_);
    }
}

void InputField::Start() {
    Selectable::Start();
    Refresh();
}

void InputField::Update() {
    if (IsFocused()) {
        Input& input = GetApp().GetInput();
        std::string text = text_;
        text += input.TextEntered();
        if (input.GetKeyDown(Key::Backspace)) {
            RemoveLastCharacter(text);
        }
        SetText(std::move(text));
        if (input.GetKeyDown(Key::Return)) {
            Unfocus();
        }
    }
}

void InputField::OnDestroy() {
    if (IsFocused()) {
        GetApp().GetInput().SetFocusedInputField(nullptr);
    }
}

void InputField::OnPointerUp(Vec2 point, bool over) {
    bool wasPressed = pressed_;
    Selectable::OnPointerUp(point, over);
    if (wasPressed && over) {
        Focus();
    }
}

void InputField::Refresh() {
    if (textComponent != nullptr) {
        textComponent->text = DisplayText();
    }
    if (placeholder != nullptr) {
        placeholder->GetObject().SetActive(text_.empty());
    }
}

}  // namespace engine
