#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/ui/Selectable.h"

namespace engine {

class Text;

enum class InputContentType { Standard, Password, IntegerNumber };

// A one-line text entry with the keys of a desktop's text field. A click, or Tab from the control before it
// (see EventSystem), gives it the keyboard (Input::FocusedInputField); a click elsewhere ends the edit
// (onEndEdit). While it has the keyboard:
//   typed text        goes in at the caret, replacing the selection
//   Backspace, Delete erase the selection, or the character before / after the caret
//   Left, Right       move the caret a character; Home, End to either end; with Shift they select
//   Ctrl+A            selects everything; Ctrl+C, Ctrl+X, Ctrl+V copy, cut and paste through the clipboard
//                     (a password is never copied)
//   Return            ends the edit, then submits (onSubmit)
// Text that would pass `characterLimit` is refused past it: what fits goes in, and the field shows the
// refusal for kRefusalSeconds (its frame, and its counter, in refusedColor). It shows its text in
// `textComponent` (masked with `asteriskChar` for passwords), the `placeholder` object only while the text
// is empty, and "count/limit" in `counter`. Positions are byte offsets into the UTF-8 text, always at a
// character's start.
class InputField : public Selectable {
public:
    static constexpr double kRefusalSeconds = 1.0;

    engine::Text* textComponent = nullptr;
    engine::Text* placeholder = nullptr;
    // Optional: "12/20" while characterLimit is set.
    engine::Text* counter = nullptr;
    InputContentType contentType = InputContentType::Standard;
    char asteriskChar = '*';
    // At most this many characters; 0 for no limit.
    int characterLimit = 0;
    // The box's frame, drawn by the renderer inside the field's rectangle (width in reference units; 0 for
    // none): frameColor normally, focusedFrameColor with the keyboard, refusedColor just after a refusal.
    float frameWidth = 0;
    Color frameColor{1, 1, 1, 0.35f};
    Color focusedFrameColor{1, 0.82f, 0.2f, 1};
    Color refusedColor{1, 0.35f, 0.35f, 1};
    // The selection's highlight, drawn over the selected text.
    Color selectionColor{0.35f, 0.55f, 1, 0.45f};
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;
    // Return was pressed: runs after onEndEdit, with the text.
    std::function<void(const std::string&)> onSubmit;

    const std::string& GetText() const { return text_; }
    // Cut to characterLimit; onValueChanged runs when the text changed. The caret goes to the end.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // What the field shows for its text, and for its first `bytes` bytes (for placing the caret).
    std::string DisplayText() const;
    std::string DisplayText(std::size_t bytes) const;

    std::size_t CaretPosition() const { return caret_; }
    // The selected bytes [SelectionStart, SelectionEnd); empty when they are equal.
    std::size_t SelectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    std::size_t SelectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
    bool HasSelection() const { return caret_ != anchor_; }
    void SelectAll();
    // Text was refused at the limit less than kRefusalSeconds ago.
    bool RefusedRecently() const;
    // The frame's colour now (see frameColor).
    Color CurrentFrameColor() const;

    bool IsFocused() const;
    // Takes the keyboard with the caret at the end.
    void Focus();
    // Ends the edit: onEndEdit runs with the text.
    void Unfocus();

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnPointerUp(Vec2 point, bool over) override;

private:
    // The text without what a one-line field of this kind never holds.
    std::string Filter(const std::string& text) const;
    std::string Accept(std::string text) const;
    void Edit();
    // Puts text in place of the selection, as much as the limit lets in.
    void Insert(const std::string& typed);
    void EraseSelection();
    void MoveCaret(std::size_t to, bool select);
    void Refuse();
    void Change(std::string text, std::size_t caret);
    void Refresh();

    std::string text_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    double refusedAt_ = -1;
    bool refusing_ = false;
    Color counterColor_;
};

}  // namespace engine
