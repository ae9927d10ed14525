/*
 * Drives a text field, and at the end a slider, with scripted clicks and keys, then checks the
 * text, caret, clipboard, colours and callbacks that result. One fixture builds the field with its
 * text, its hint and a button to click away to, and records finished edits in `ended`. The editing
 * keys are covered by a table: a row gives a starting state, a list of strokes and the state
 * expected afterwards, and one parameterised test plays it.
 */
#include <gtest/gtest.h>

#include "engine/App.h"
#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/SceneManager.h"
#include "engine/ScriptedPlayer.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "support/TestApp.h"
#include "support/UiBuilder.h"

namespace {

// Members are built in the order they stand, and later ones use earlier ones: the player needs the
// app, the child objects need the canvas, and `field` needs its object. A new member has to go
// below whatever it uses.
struct Fields : ::testing::Test {
    tallyra::test::TestApp t;
    engine::ScriptedPlayer player{t.app};
    engine::Object& canvas = tallyra::test::MakeCanvas(t.app.GetSceneManager().CurrentScene());
    engine::Object& fieldObject = tallyra::test::MakeElement(canvas, "NameField", {540, 1200}, {600, 100});
    engine::Object& shown = canvas.GetScene().CreateObject("Shown", &fieldObject);
    engine::Object& hint = canvas.GetScene().CreateObject("Placeholder", &fieldObject);
    engine::InputField& field = fieldObject.AddComponent<engine::InputField>();
    std::vector<std::string> ended;

    void SetUp() override {
        field.textComponent = &shown.AddComponent<engine::Text>();
        field.placeholder = &hint.AddComponent<engine::Text>();
        // Records one entry per call, so comparing the whole list also shows that an edit ended
        // just once.
        field.onEndEdit = [this](const std::string& text) { ended.push_back(text); };
        tallyra::test::MakeButton(canvas, "ContinueButton", {540, 400});
        t.app.Frame();
    }
};

TEST_F(Fields, ClickFocusesTypingFillsItAndDeveloperKeysAreHeldBack) {
    EXPECT_TRUE(t.app.GetInput().KeysAllowed());
    EXPECT_TRUE(hint.ActiveSelf());
    // No click comes first: Type itself gives the named field the focus.
    player.Type("NameField", "Ada");
    EXPECT_EQ(field.GetText(), "Ada");
    EXPECT_EQ(field.textComponent->text, "Ada");
    EXPECT_FALSE(hint.ActiveSelf());
    // The keys are held back from others, not from the field: the Backspace below still reaches
    // it.
    EXPECT_FALSE(t.app.GetInput().KeysAllowed());
    player.Key(engine::Key::Backspace);
    EXPECT_EQ(field.GetText(), "Ad");
    player.Click("ContinueButton");  // A click elsewhere ends the edit.
    EXPECT_TRUE(t.app.GetInput().KeysAllowed());
    EXPECT_EQ(ended, (std::vector<std::string>{"Ad"}));
}

TEST_F(Fields, ReturnEndsTheEditAndLimitsAndMaskingApply) {
    field.characterLimit = 4;
    field.contentType = engine::InputContentType::Password;
    // The limit counts characters, not bytes: the four kept take five bytes, and the mask shows
    // four stars. The line break does not end the edit either, since `ended` holds a single entry
    // after Return.
    player.Type("NameField", "s\xc3\xa9same\n");  // The line break is dropped; 4 characters kept.
    EXPECT_EQ(field.GetText(), "s\xc3\xa9sa");
    EXPECT_EQ(field.textComponent->text, "****");
    player.Key(engine::Key::Return);
    EXPECT_EQ(ended, (std::vector<std::string>{"s\xc3\xa9sa"}));
    EXPECT_FALSE(field.IsFocused());
}

// One step of a player at the keyboard: text typed, or a key pressed with keys held around it.
struct Stroke {
    std::string typed;
    // None marks a stroke of typed text; with any other key `typed` is not read.
    engine::Key key = engine::Key::None;
    std::vector<engine::Key> held;
};

Stroke Typed(std::string text) {
    return {std::move(text)};
}
Stroke Press(engine::Key key, std::vector<engine::Key> held = {}) {
    return {"", key, std::move(held)};
}

using engine::Key;
const std::vector<Key> kCtrl{Key::Control};
const std::vector<Key> kShift{Key::Shift};

// `name` becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. In these rows the text before the expected caret is plain ASCII, so `caret` is the
// same number in bytes and in characters.
struct EditCase {
    const char* name;
    std::string start;
    std::string clipboard;
    std::vector<Stroke> strokes;
    std::string text;
    std::size_t caret;
    std::string clipboardAfter;
    engine::InputContentType type = engine::InputContentType::Standard;
    // 0 sets no limit, which is what rows that leave it out rely on.
    int limit = 0;
};

// Fields already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct FieldKeys : Fields, ::testing::WithParamInterface<EditCase> {};

// The keys every desktop text field has, from a field holding `start` with the caret at its end.
TEST_P(FieldKeys, EditTheTextAsOnADesktop) {
    const EditCase& c = GetParam();
    field.contentType = c.type;
    field.characterLimit = c.limit;
    field.SetTextWithoutNotify(c.start);
    // Set for each row, so that finding the same text afterwards shows nothing was copied over it,
    // as the password row expects.
    t.app.GetPlatform().SetClipboardText(c.clipboard);
    player.Click("NameField");
    for (const Stroke& stroke : c.strokes) {
        if (stroke.key == Key::None) {
            // Typing into a field that already has the focus must leave its caret and selection
            // alone: after Home, "A" goes in front of "da", and after Ctrl+A, "Bo" replaces the
            // whole of "Ada".
            player.Type("NameField", stroke.typed);
        } else {
            player.Key(stroke.key, stroke.held);
        }
    }
    EXPECT_EQ(field.GetText(), c.text);
    EXPECT_EQ(field.CaretPosition(), c.caret);
    EXPECT_EQ(t.app.GetPlatform().ClipboardText(), c.clipboardAfter);
    EXPECT_TRUE(field.IsFocused()) << "no key of these ends the edit";
}

// Carets start at the end of `start`. In ShiftHomeSelectsToTheStart, Left moves from 3 to 2,
// Shift+Home selects "Ad", and Backspace erases it, leaving "a" with the caret at 0. In
// APasteStopsAtTheLimit, three of five characters are taken, so only "Lo" goes in while the
// clipboard keeps its full text. The function at the end names each test after its row, so a
// failure tells which one broke.
INSTANTIATE_TEST_SUITE_P(
    Keys, FieldKeys,
    ::testing::Values(
        EditCase{"HomeTypesInFront", "da", "", {Press(Key::Home), Typed("A")}, "Ada", 1, ""},
        EditCase{"EndTypesBehind", "Ada", "", {Press(Key::Home), Press(Key::End), Typed("!")}, "Ada!", 4, ""},
        EditCase{"LeftStepsOverAWholeCharacter",
                 "s\xc3\xa9",
                 "",
                 {Press(Key::Left), Typed("x")},
                 "sx\xc3\xa9",
                 2,
                 ""},
        EditCase{"BackspaceErasesBeforeTheCaret",
                 "Ada",
                 "",
                 {Press(Key::Left), Press(Key::Backspace)},
                 "Aa",
                 1,
                 ""},
        EditCase{"DeleteErasesAfterTheCaret", "Ada", "", {Press(Key::Home), Press(Key::Delete)}, "da", 0, ""},
        EditCase{"ShiftHomeSelectsToTheStart",
                 "Ada",
                 "",
                 {Press(Key::Left), Press(Key::Home, kShift), Press(Key::Backspace)},
                 "a",
                 0,
                 ""},
        EditCase{"CtrlASelectsAllAndTypingReplacesIt",
                 "Ada",
                 "",
                 {Press(Key::A, kCtrl), Typed("Bo")},
                 "Bo",
                 2,
                 ""},
        EditCase{"CtrlCCopiesTheSelection",
                 "Ada",
                 "old",
                 {Press(Key::A, kCtrl), Press(Key::C, kCtrl)},
                 "Ada",
                 3,
                 "Ada"},
        EditCase{"CtrlXCutsTheSelection",
                 "Ada",
                 "old",
                 {Press(Key::A, kCtrl), Press(Key::X, kCtrl)},
                 "",
                 0,
                 "Ada"},
        EditCase{"CtrlVPastesAtTheCaret",
                 "Ada",
                 "Love",
                 {Press(Key::Home), Press(Key::V, kCtrl)},
                 "LoveAda",
                 4,
                 "Love"},
        EditCase{"APasteKeepsOneLine", "", "Ada\nLove", {Press(Key::V, kCtrl)}, "AdaLove", 7, "Ada\nLove"},
        EditCase{"APasteStopsAtTheLimit",
                 "Ada",
                 "Lovelace",
                 {Press(Key::V, kCtrl)},
                 "AdaLo",
                 5,
                 "Lovelace",
                 engine::InputContentType::Standard,
                 5},
        EditCase{"APasswordIsNeverCopied",
                 "secret",
                 "old",
                 {Press(Key::A, kCtrl), Press(Key::C, kCtrl)},
                 "secret",
                 6,
                 "old",
                 engine::InputContentType::Password}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST_F(Fields, AFullFieldCountsItsLimitAndRefusesVisibly) {
    engine::Object& count = canvas.GetScene().CreateObject("Counter", &fieldObject);
    field.counter = &count.AddComponent<engine::Text>();
    // The colour the counter has to return to once the refusal is over.
    field.counter->color = engine::Color::White();
    field.characterLimit = 5;
    field.SetTextWithoutNotify("Ada");
    EXPECT_EQ(player.Text("Counter"), "3/5");
    // Two of the eight characters fit and the rest are refused, which tints both the counter and
    // the frame.
    player.Type("NameField", "Lovelace");
    EXPECT_EQ(field.GetText(), "AdaLo");
    EXPECT_EQ(player.Text("Counter"), "5/5");
    EXPECT_EQ(player.Tint("Counter"), field.refusedColor);
    EXPECT_EQ(field.CurrentFrameColor(), field.refusedColor);
    // The extra 0.1 carries the wait past the end of the refusal. The field still has the focus,
    // so its frame goes back to the focused colour.
    player.Wait(engine::InputField::kRefusalSeconds + 0.1);
    EXPECT_EQ(player.Tint("Counter"), engine::Color::White());
    EXPECT_EQ(field.CurrentFrameColor(), field.focusedFrameColor);
    player.Key(Key::Backspace);
    EXPECT_EQ(player.Text("Counter"), "4/5");
}

TEST_F(Fields, SliderTakesItsValueFromThePointerAndTellsOfChanges) {
    engine::Object& sliderObject = tallyra::test::MakeElement(canvas, "MusicSlider", {540, 800}, {1000, 50});
    engine::Object& fill = canvas.GetScene().CreateObject("Fill", &sliderObject);
    auto& slider = sliderObject.AddComponent<engine::Slider>();
    slider.fillRect = &fill.AddComponent<engine::RectTransform>();
    std::vector<float> values;
    slider.onValueChanged = [&](float v) { values.push_back(v); };
    t.app.Frame();
    // The track is 1000 wide around x 540, so it starts at 40, and 250 along it gives 0.25. The
    // fill shows the value through its right anchor.
    t.app.GetInput().Click({40 + 250, 800});  // A quarter along the track.
    t.app.Frame();
    EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
    EXPECT_FLOAT_EQ(slider.fillRect->anchorMax.x, 0.25f);
    slider.SetValueWithoutNotify(0.4f);
    player.Slide("MusicSlider", 7);  // Clamped to the range.
    // The 0.4 set without notice is missing from the list, and the slide to 7 reports the clamped
    // 1, not the 7 asked for.
    EXPECT_EQ(values, (std::vector<float>{0.25f, 1.0f}));
}

}  // namespace
