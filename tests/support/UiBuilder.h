/*
 * Builds UI object trees in a scene, each helper returning a reference for the test to adjust
 * further. MakeCanvas supplies a root, and MakeElement and MakeButton hang children below any
 * object, in that object's own scene. MakeButton goes through MakeElement, so buttons are placed
 * by the same rules.
 */
#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace tallyra::test {

// Small scene-building helpers for UI tests: elements placed by centre and size on the reference layout.
inline engine::Object& MakeCanvas(engine::Scene& scene, std::string name = "Canvas", int sortOrder = 0) {
    engine::Object& object = scene.CreateObject(std::move(name));
    object.AddComponent<engine::Canvas>().sortOrder = sortOrder;
    return object;
}

inline engine::Object& MakeElement(engine::Object& parent, std::string name, engine::Vec2 centre,
                                   engine::Vec2 size) {
    engine::Object& object = parent.GetScene().CreateObject(std::move(name), &parent);
    auto& rect = object.AddComponent<engine::RectTransform>();
    // With both anchors on one point the parent's size adds nothing, so sizeDelta is the whole
    // size: {200, 100} gives 200 by 100.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = centre;
    rect.sizeDelta = size;
    return object;
}

inline engine::Button& MakeButton(engine::Object& parent, std::string name, engine::Vec2 centre,
                                  std::string label = "", engine::Vec2 size = {200, 100}) {
    engine::Object& object = MakeElement(parent, std::move(name), centre, size);
    object.AddComponent<engine::Image>();
    auto& button = object.AddComponent<engine::Button>();
    engine::Object& text = parent.GetScene().CreateObject("Text", &object);
    // The label has its own child object and stretches with the button instead of taking a fixed
    // size.
    text.AddComponent<engine::RectTransform>().Stretch();
    text.AddComponent<engine::Text>().text = std::move(label);
    return button;
}

}  // namespace tallyra::test
