#include "menus/ResolutionGuiAdjustmentScript.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

namespace tallyra {

namespace {

// Puts the element's pivot at world x (reference units), keeping its y: the change goes into its transform
// offset, scaled back by the parents' scale.
void SetWorldX(engine::RectTransform& element, float x) {
    engine::Object& object = element.GetObject();
    const auto placement = engine::RectTransform::Place(object);
    const float pivotX = placement.rect.x + placement.rect.width * element.pivot.x;
    const float parentScale =
        object.Parent() != nullptr ? engine::RectTransform::Place(*object.Parent()).scale.x : 1.0f;
    if (parentScale != 0) {
        object.transform.localPosition.x += (x - pivotX) / parentScale;
    }
}

}  // namespace

void ResolutionGuiAdjustmentScript::Update() {
    const engine::Vec2 screen = GetApp().ScreenSize();
    if (screen.y <= 0) {
        return;
    }
    currentResolution = screen.x / screen.y;
    const double ratio = currentResolution;
    if (ratio >= 0.74 && ratio <= 0.76) {
        MoveTo(XpositionsThreeRatioFour);
    }
    if (currentResolution >= 0.65 && currentResolution <= 0.67) {
        MoveTo(XpositionsTwoRatioThree);
    }
}

void ResolutionGuiAdjustmentScript::MoveTo(const std::vector<float>& xPositions) {
    // A list shorter than GuiObjects moves only the elements it has a place for.
    const size_t count = std::min(GuiObjects.size(), xPositions.size());
    for (size_t i = 0; i < count; ++i) {
        if (GuiObjects[i] != nullptr) {
            SetWorldX(*GuiObjects[i], xPositions[i]);
        }
    }
}

}  // namespace tallyra
