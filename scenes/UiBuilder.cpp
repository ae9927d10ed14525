/*
 * Turns short descriptions of place, text and colour into scene objects with their UI components
 * set up. MakeCanvas starts an object without a parent; for the rest, MakeElement copies a Place
 * into the RectTransform of a new child, and the builders add images, texts or controls to it, the
 * larger ones made out of the smaller. Callers get a reference to the result and can adjust it
 * further.
 */
#include "scenes/UiBuilder.h"

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "scenes/Assets.h"
#include "scenes/Theme.h"

namespace tallyra::ui {

// Both anchors sit on the parent's top-left corner (0, 1), so the size is absolute. y grows
// upwards, hence the minus: TopLeft(20, 40, 130, 130) gives the position 20, -40.
Place Place::TopLeft(float left, float top, float width, float height) {
    return {{0, 1}, {0, 1}, {0, 1}, {left, -top}, {width, height}};
}

// Only the pivot differs from TopLeft: Centred(540, 400, 900, 160) covers 90 to 990 across and 320
// to 480 down.
Place Place::Centred(float x, float top, float width, float height) {
    return {{0, 1}, {0, 1}, {0.5f, 0.5f}, {x, -top}, {width, height}};
}

// The anchors span the parent, so the size is a difference from the parent's: a margin of 24 in a
// 900 x 170 box gives -48 both ways, that is 852 x 122.
Place Place::Fill(float margin) {
    return {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * margin, -2 * margin}};
}

namespace {

// Gives each element its RectTransform, which later GetComponent calls, such as those in
// MakeSlider, count on finding.
engine::Object& MakeElement(engine::Object& parent, const std::string& name, const Place& place) {
    engine::Object& object = parent.GetScene().CreateObject(name, &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.anchorMin = place.anchorMin;
    rect.anchorMax = place.anchorMax;
    rect.pivot = place.pivot;
    rect.anchoredPosition = place.position;
    rect.sizeDelta = place.size;
    return object;
}

}  // namespace

engine::Object& MakeCanvas(engine::Scene& scene, const std::string& name, int sortOrder) {
    engine::Object& object = scene.CreateObject(name);
    object.AddComponent<engine::Canvas>().sortOrder = sortOrder;
    return object;
}

engine::Object& MakePanel(engine::Object& parent, const std::string& name, const Place& place,
                          engine::Color color, std::shared_ptr<engine::Sprite> sprite) {
    engine::Object& object = MakeElement(parent, name, place);
    // The default colour has alpha 0, so a panel given neither colour nor sprite gets no Image and
    // is a bare container, like the slider's two areas.
    if (color.a > 0 || sprite) {
        auto& image = object.AddComponent<engine::Image>();
        image.color = color;
        image.sprite = std::move(sprite);
    }
    return object;
}

engine::Image& MakeImage(engine::Object& parent, const std::string& name, const Place& place,
                         std::shared_ptr<engine::Sprite> sprite, engine::Color color) {
    engine::Object& object = MakeElement(parent, name, place);
    auto& image = object.AddComponent<engine::Image>();
    image.sprite = std::move(sprite);
    image.color = color;
    image.preserveAspect = true;
    return image;
}

engine::Text& MakeText(engine::Object& parent, const std::string& name, const Place& place,
                       const std::string& text, int fontSize, engine::Color color,
                       engine::TextAnchor alignment) {
    engine::Object& object = MakeElement(parent, name, place);
    auto& label = object.AddComponent<engine::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = color;
    label.alignment = alignment;
    label.bestFit = true;
    label.bestFitMaxSize = fontSize;
    // Best fit may shrink the text to half its size but not below 12: 48 gives 24, 20 gives 12.
    label.bestFitMinSize = std::max(12, fontSize / 2);
    return label;
}

engine::Button& MakeButton(engine::Object& parent, const std::string& name, const Place& place,
                           const std::string& label, std::shared_ptr<engine::Sprite> sprite, int fontSize,
                           engine::Color labelColor) {
    engine::Object& object = MakeElement(parent, name, place);
    auto& picture = object.AddComponent<engine::Image>();
    picture.sprite = std::move(sprite);
    auto& button = object.AddComponent<engine::Button>();
    // Callers can tint the button through this pointer without looking the image up.
    button.targetGraphic = &picture;
    MakeText(object, "Text", Place::Fill(24), label, fontSize, labelColor, engine::TextAnchor::MiddleCenter);
    return button;
}

engine::Object& MakeModal(engine::Object& parent, const std::string& name) {
    // Full white leaves the picture's own colours unchanged.
    return MakePanel(parent, name, Place::Fill(), {1, 1, 1, 1},
                     LoadSprite(parent.GetApp(), "images/background.png"));
}

engine::Slider& MakeSlider(engine::Object& parent, const std::string& name, const Place& place, float knob,
                           engine::Color track, engine::Color fill) {
    engine::Object& object = MakePanel(parent, name, place, track);
    auto& slider = object.AddComponent<engine::Slider>();
    // The slider moves the fill's right anchor and the knob's two anchors along these areas.
    const Place inset{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-knob, 0}};
    engine::Object& fillArea = MakePanel(object, name + "FillArea", inset);
    engine::Object& bar = MakePanel(fillArea, name + "Fill", Place::Fill(), fill);
    // From the track's left end (half a knob left of the area) to the knob's middle.
    auto* barRect = bar.GetComponent<engine::RectTransform>();
    // Take a track of 600 and a knob of 60: the area runs from 30 to 570. At value 0 the bar is 0
    // + 30 wide and centred at 30 - 15, so it covers 0 to 30; at 0.5 it is 270 + 30 wide and
    // covers 0 to 300, where the knob's middle is.
    barRect->sizeDelta.x = knob / 2;
    barRect->anchoredPosition.x = -knob / 4;
    engine::Object& slideArea = MakePanel(object, name + "HandleSlideArea", inset);
    // The two anchors share one point at half height, so the knob keeps its size while the slider
    // moves them along the area.
    engine::Image& handle =
        MakeImage(slideArea, name + "Handle", {{0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {knob, knob}},
                  LoadSprite(parent.GetApp(), "images/knob.png"));
    slider.fillRect = barRect;
    slider.handleRect = handle.GetObject().GetComponent<engine::RectTransform>();
    slider.targetGraphic = &handle;
    return slider;
}

engine::InputField& MakeField(engine::Object& parent, const std::string& name, const Place& place,
                              const std::string& hint, int characterLimit, int fontSize) {
    constexpr float kInset = 28;
    constexpr float kCounterWidth = 120;
    engine::Object& object = MakePanel(parent, name, place, theme::kFieldBackground);
    // Text past the box is cut at its edge rather than drawn over the screen.
    object.AddComponent<engine::RectMask>();
    auto& field = object.AddComponent<engine::InputField>();
    field.characterLimit = characterLimit;
    field.frameWidth = 4;
    field.frameColor = theme::kFieldFrame;
    field.focusedFrameColor = theme::kFieldFocusFrame;
    field.refusedColor = theme::kFieldRefused;
    // Room for the counter is kept only when there is a limit: 120 + 14 = 134, otherwise the plain
    // inset of 28.
    const float right = characterLimit > 0 ? kCounterWidth + kInset / 2 : kInset;
    // The pivot at x 0 puts the left edge at 28. In a field 600 wide with a limit, the line is 600
    // - 162 = 438 wide and ends at 466, exactly where the counter begins (600 - 14 - 120).
    const Place line{{0, 0}, {1, 1}, {0, 0.5f}, {kInset, 0}, {-kInset - right, 0}};
    field.textComponent = &MakeText(object, name + "Text", line, "", fontSize, theme::kLightText,
                                    engine::TextAnchor::MiddleLeft);
    field.placeholder = &MakeText(object, name + "Placeholder", line, hint, fontSize, theme::kFieldHint,
                                  engine::TextAnchor::MiddleLeft);
    // The caret is placed by the text's width at its own size: a field's text never shrinks or wraps.
    for (engine::Text* text : {field.textComponent, field.placeholder}) {
        text->bestFit = false;
        text->wrap = false;
    }
    if (characterLimit > 0) {
        // Made after the loop above, so it keeps MakeText's best fit. Its size is two thirds of
        // the field's, 48 giving 32, and its anchors hold it to the right edge at any field width.
        field.counter = &MakeText(object, name + "Counter",
                                  {{1, 0}, {1, 1}, {1, 0.5f}, {-kInset / 2, 0}, {kCounterWidth, 0}}, "",
                                  fontSize * 2 / 3, theme::kFieldHint, engine::TextAnchor::MiddleRight);
    }
    return field;
}

}  // namespace tallyra::ui
