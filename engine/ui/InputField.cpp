/*
 * Keeps one line of UTF-8 text with a caret and an anchor, the selection being the bytes between
 * them. Update passes the frame's keys to Edit while the field has the keyboard; typing, pasting
 * and erasing end in Change, which sets caret and text, refreshes the labels and then notifies.
 * SetTextWithoutNotify alone goes round Change. Who has the keyboard is held by Input, not here,
 * so focus is always asked of it. A refusal at the limit is kept as a time and a flag, which
 * Update clears when the time is up.
 */
#include "engine/ui/InputField.h"

#include <cctype>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/Time.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {

// Bytes of the form 10xxxxxx continue a character, so counting the others counts characters: "é"
// is C3 A9 and counts as one.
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
        // Cuts where the character after the limit starts. For "aéb" and a limit of 2 the starts
        // are 0, 1 and 3, and the cut at 3 keeps "aé" whole.
        if (!IsContinuationByte(text[i]) && count++ == limit) {
            return text.substr(0, i);
        }
    }
    return text;
}

// The start of the character before / after the one at `at`.
size_t PreviousCharacter(const std::string& text, size_t at) {
    while (at > 0) {
        --at;
        if (!IsContinuationByte(text[at])) {
            break;
        }
    }
    return at;
}

size_t NextCharacter(const std::string& text, size_t at) {
    if (at < text.size()) {
        ++at;
    }
    while (at < text.size() && IsContinuationByte(text[at])) {
        ++at;
    }
    return at;
}

}  // namespace

std::string InputField::Filter(const std::string& text) const {
    std::string kept;
    for (char c : text) {
        // Unsigned, because std::isdigit is undefined for negative values, and so that bytes from
        // 0x80 up pass the control character test.
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            continue;  // One line: no control characters.
        }
        if (contentType == InputContentType::IntegerNumber && !std::isdigit(byte) && c != '-') {
            continue;
        }
        kept += c;
    }
    return kept;
}

std::string InputField::Accept(std::string text) const {
    std::string kept = Filter(text);
    if (contentType == InputContentType::IntegerNumber) {
        // A minus only in front.
        std::string number;
        for (char c : kept) {
            // "1-2-3" becomes "123", and "--5" becomes "-5".
            if (c != '-' || number.empty()) {
                number += c;
            }
        }
        kept = std::move(number);
    }
    if (characterLimit > 0) {
        kept = FirstCharacters(kept, static_cast<size_t>(characterLimit));
    }
    return kept;
}

void InputField::SetText(std::string text) {
    text = Accept(std::move(text));
    // Read before the text is moved away in the next call.
    const size_t end = text.size();
    Change(std::move(text), end);
}

void InputField::SetTextWithoutNotify(std::string text) {
    text_ = Accept(std::move(text));
    caret_ = anchor_ = text_.size();
    Refresh();
}

std::string InputField::DisplayText() const {
    return DisplayText(text_.size());
}

std::string InputField::DisplayText(size_t bytes) const {
    const std::string shown = text_.substr(0, bytes);
    if (contentType == InputContentType::Password) {
        // One mask character for each character, not each byte, so the caret measured from this
        // text stands in the right place.
        return std::string(CharacterCount(shown), asteriskChar);
    }
    return shown;
}

void InputField::SelectAll() {
    anchor_ = 0;
    caret_ = text_.size();
}

bool InputField::RefusedRecently() const {
    // A negative refusedAt_ means that nothing was refused yet.
    return refusedAt_ >= 0 && GetApp().GetTime().Now() - refusedAt_ < kRefusalSeconds;
}

Color InputField::CurrentFrameColor() const {
    if (RefusedRecently()) {
        return refusedColor;
    }
    return IsFocused() ? focusedFrameColor : frameColor;
}

bool InputField::IsFocused() const {
    return GetApp().GetInput().FocusedInputField() == this;
}

void InputField::Focus() {
    if (IsInteractable()) {
        caret_ = anchor_ = text_.size();
        GetApp().GetInput().SetFocusedInputField(this);
    }
}

void InputField::Unfocus() {
    if (!IsFocused()) {
        return;
    }
    // The keyboard is given up before the handler runs, so onEndEdit sees the field unfocused and
    // may call Unfocus again without a loop.
    GetApp().GetInput().SetFocusedInputField(nullptr);
    anchor_ = caret_;
    if (onEndEdit) {
        onEndEdit(text_);
    }
}

void InputField::Start() {
    Selectable::Start();
    Refresh();
}

void InputField::Update() {
    // The flag makes this run once when the time is up, to give the counter its colour back.
    if (refusing_ && !RefusedRecently()) {
        refusing_ = false;
        Refresh();
    }
    if (IsFocused()) {
        Edit();
    }
}

void InputField::Edit() {
    Input& input = GetApp().GetInput();
    const bool shift = input.GetKey(Key::Shift);
    const bool password = contentType == InputContentType::Password;
    if (input.GetKey(Key::Control)) {
        if (input.GetKeyDown(Key::A)) {
            SelectAll();
        }
        if ((input.GetKeyDown(Key::C) || input.GetKeyDown(Key::X)) && HasSelection() && !password) {
            GetApp().GetPlatform().SetClipboardText(
                text_.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
            if (input.GetKeyDown(Key::X)) {
                EraseSelection();
            }
        }
        if (input.GetKeyDown(Key::V)) {
            Insert(GetApp().GetPlatform().ClipboardText());
        }
    }
    if (!input.TextEntered().empty()) {
        Insert(input.TextEntered());
    }
    if (input.GetKeyDown(Key::Backspace)) {
        // Without a selection the anchor is moved over one character and that is erased as a
        // selection. At the start of the text the range stays empty and Change notifies nobody.
        if (!HasSelection()) {
            anchor_ = PreviousCharacter(text_, caret_);
        }
        EraseSelection();
    }
    if (input.GetKeyDown(Key::Delete)) {
        if (!HasSelection()) {
            anchor_ = NextCharacter(text_, caret_);
        }
        EraseSelection();
    }
    if (input.GetKeyDown(Key::Left)) {
        // Without Shift, a selection collapses to its near end: with bytes 1 to 4 selected, Left
        // goes to 1 and Right to 4.
        MoveCaret(HasSelection() && !shift ? SelectionStart() : PreviousCharacter(text_, caret_), shift);
    }
    if (input.GetKeyDown(Key::Right)) {
        MoveCaret(HasSelection() && !shift ? SelectionEnd() : NextCharacter(text_, caret_), shift);
    }
    if (input.GetKeyDown(Key::Home)) {
        MoveCaret(0, shift);
    }
    if (input.GetKeyDown(Key::End)) {
        MoveCaret(text_.size(), shift);
    }
    if (input.GetKeyDown(Key::Return)) {
        Unfocus();
        if (onSubmit) {
            onSubmit(text_);
        }
    }
}

void InputField::Insert(const std::string& typed) {
    std::string piece = Filter(typed);
    if (piece.empty()) {
        return;  // Nothing a one-line field holds: the selection stays.
    }
    const size_t start = SelectionStart();
    const size_t end = SelectionEnd();
    std::string text = text_.substr(0, start) + piece + text_.substr(end);
    if (contentType == InputContentType::IntegerNumber && text.find('-', 1) != std::string::npos) {
        // A minus goes only in front.
        std::string digits;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != '-' || (start == 0 && i == 0 && text_.compare(end, 1, "-") != 0)) {
                digits += piece[i];
            }
        }
        piece = std::move(digits);
        text = text_.substr(0, start) + piece + text_.substr(end);
    }
    if (characterLimit > 0) {
        // Selected characters make room, as they are replaced. With a limit of 5 and "cd" selected
        // in "abcd", 2 are kept and 3 fit, so pasting "wxyz" gives "abwxy" and a refusal.
        const size_t kept = CharacterCount(text_) - CharacterCount(text_.substr(start, end - start));
        const size_t room = kept < size_t(characterLimit) ? size_t(characterLimit) - kept : 0;
        if (CharacterCount(piece) > room) {
            piece = FirstCharacters(piece, room);
            text = text_.substr(0, start) + piece + text_.substr(end);
            // Refreshes by itself, since Change returns early when nothing fitted and the text is
            // as before.
            Refuse();
        }
    }
    Change(std::move(text), start + piece.size());
}

void InputField::EraseSelection() {
    const size_t start = SelectionStart();
    Change(text_.substr(0, start) + text_.substr(SelectionEnd()), start);
}

void InputField::MoveCaret(size_t to, bool select) {
    caret_ = to;
    if (!select) {
        anchor_ = to;
    }
}

void InputField::Refuse() {
    refusedAt_ = GetApp().GetTime().Now();
    refusing_ = true;
    Refresh();
}

void InputField::Change(std::string text, size_t caret) {
    // Set even when the text stays the same, so that replacing a selection with equal text still
    // drops the selection.
    caret_ = anchor_ = caret;
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    // Labels come before the handler, so onValueChanged finds text, caret and display in
    // agreement.
    Refresh();
    if (onValueChanged) {
        onValueChanged(text_);
    }
}

void InputField::OnDestroy() {
    if (IsFocused()) {
        // Clears the keyboard directly instead of through Unfocus, so Input keeps no pointer to a
        // destroyed field and onEndEdit does not run.
        GetApp().GetInput().SetFocusedInputField(nullptr);
    }
}

void InputField::OnPointerUp(Vec2 point, bool over) {
    // Read before the base class handles the release, which may change it.
    bool wasPressed = pressed_;
    Selectable::OnPointerUp(point, over);
    // A click in a field that already has the keyboard leaves caret and selection alone.
    if (wasPressed && over && !IsFocused()) {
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
    if (counter != nullptr && characterLimit > 0) {
        counter->text = std::to_string(CharacterCount(text_)) + "/" + std::to_string(characterLimit);
        // The colour is saved only on the first refresh of a refusal; saving again would store
        // refusedColor as the normal one.
        if (refusing_ && counter->color != refusedColor) {
            counterColor_ = counter->color;
            counter->color = refusedColor;
        } else if (!refusing_ && counter->color == refusedColor) {
            counter->color = counterColor_;
        }
    }
}

}  // namespace engine
