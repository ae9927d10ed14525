#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/Player.h"
#include "engine/SceneManager.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "support/TestApp.h"
#include "support/UiBuilder.h"

namespace {

struct Fields : ::testing::Test {
    tallyra::test::TestApp t;
    engine::Player player{t.app};
    engine::Object& canvas = tallyra::test::MakeCanvas(t.app.GetSceneManager().CurrentScene());
    engine::Object& fieldObject = tallyra::test::MakeElement(canvas, "NameField", {540, 1200}, {600, 100});
    engine::Object& shown = canvas.GetScene().CreateObject("Shown", &fieldObject);
    engine::Object& hint = canvas.GetScene().CreateObject("Placeholder", &fieldObject);
    engine::InputField& field = fieldObject.AddComponent<engine::InputField>();
    std::vector<std::string> ended;

    void SetUp() override {
        field.textComponent = &shown.AddComponent<engine::Text>();
        field.placeholder = &hint.AddComponent<engine::Text>();
        field.onEndEdit = [this](const std::string& text) { ended.push_back(text); };
        tallyra::test::MakeButton(canvas, "ContinueButton", {540, 400});
        t.app.Frame();
    }
};

TEST_F(Fields, ClickFocusesTypingFillsItAndDeveloperKeysAreHeldBack) {
    EXPECT_TRUE(t.app.GetInput().KeysAllowed());
    EXPECT_TRUE(hint.ActiveSelf());
    player.Type("NameField", "Ada");
    EXPECT_EQ(field.GetText(), "Ada");
    EXPECT_EQ(field.textComponent->text, "Ada");
    EXPECT_FALSE(hint.ActiveSelf());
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
    player.Type("NameField", "s\xc3\xa9same\n");  // The line break is dropped; 4 characters kept.
    EXPECT_EQ(field.GetText(), "s\xc3\xa9sa");
    EXPECT_EQ(field.textComponent->text, "****");
    player.Key(engine::Key::Return);
    EXPECT_EQ(ended, (std::vector<std::string>{"s\xc3\xa9sa"}));
    EXPECT_FALSE(field.IsFocused());
}

TEST_F(Fields, SliderTakesItsValueFromThePointerAndTellsOfChanges) {
    engine::Object& sliderObject = tallyra::test::MakeElement(canvas, "MusicSlider", {540, 800}, {1000, 50});
    engine::Object& fill = canvas.GetScene().CreateObject("Fill", &sliderObject);
    auto& slider = sliderObject.AddComponent<engine::Slider>();
    slider.fillRect = &fill.AddComponent<engine::RectTransform>();
    std::vector<float> values;
    slider.onValueChanged = [&](float v) { values.push_back(v); };
    t.app.Frame();
    t.app.GetInput().Click({40 + 250, 800});  // A quarter along the track.
    t.app.Frame();
    EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
    EXPECT_FLOAT_EQ(slider.fillRect->anchorMax.x, 0.25f);
    slider.SetValueWithoutNotify(0.4f);
    player.Slide("MusicSlider", 7);  // Clamped to the range.
    EXPECT_EQ(values, (std::vector<float>{0.25f, 1.0f}));
}

}  // namespace
