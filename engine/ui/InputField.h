#pragma once

#include <functional>
#include <string>

#include "engine/ui/Selectable.h"

namespace engine {

class Text;

enum class InputContentType { Standard, Password, IntegerNumber };

// A one-line text entry. A click gives it the keyboard (Input::FocusedInputField); typed text is appended,
// Backspace removes the last character, Return or a click elsewhere ends the edit (onEndEdit). It shows its
// text in `textComponent` (masked with `asteriskChar` for passwords) and the `placeholder` object only while
// the text is empty.
class InputField : public Selectable {
public:
    engine::Text* textComponent = nullptr;
    engine::Text* placeholder = nullptr;
    InputContentType contentType = InputContentType::Standard;
    char asteriskChar = '*';
    // At most this many characters; 0 for no limit.
    int characterLimit = 0;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    const std::string& GetText() const { return text_; }
    // Cut to characterLimit; onValueChanged runs when the text changed.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // What the field shows for its text.
    std::string DisplayText() const;

    bool IsFocused() const;
    void Focus();
    // Ends the edit: onEndEdit runs with the text.
    void Unfocus();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnPointerUp(Vec2 point, bool over) override;

private:
    std::string Accept(std::string text) const;
    void Refresh();

    std::string text_;
};

}  // namespace engine
