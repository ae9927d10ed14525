#pragma once

#include <vector>

#include "engine/Component.h"

namespace engine {
class RectTransform;
}

namespace tallyra {

// Moves chosen interface elements sideways on 3:4 and 2:3 portrait screens, where the letter-boxed layout
// leaves room at its sides. Each element i goes to the world x `XpositionsThreeRatioFour[i]` (ratio 0.74 to
// 0.76) or `XpositionsTwoRatioThree[i]` (0.65 to 0.67); other shapes move nothing, and nothing moves an
// element back when the screen leaves a band.
class ResolutionGuiAdjustmentScript : public engine::Component {
public:
    void Update() override;

    std::vector<engine::RectTransform*> GuiObjects;
    std::vector<float> XpositionsThreeRatioFour;
    std::vector<float> XpositionsTwoRatioThree;
    // The width-to-height ratio measured last.
    float currentResolution = 0;

private:
    void MoveTo(const std::vector<float>& xPositions);
};

}  // namespace tallyra
