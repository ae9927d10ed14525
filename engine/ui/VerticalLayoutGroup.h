#pragma once

#include "engine/Component.h"

namespace engine {

// Stacks the active children that have a RectTransform from the top down, each at its own height and the
// group's full width (less padding), `spacing` apart. With `fitHeight` the group's own height follows its
// rows, so a scroll rect's content grows as rows are added. Arranges in its Update every frame; call
// Arrange to place rows at once.
class VerticalLayoutGroup : public Component {
public:
    float spacing = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    float paddingLeft = 0;
    float paddingRight = 0;
    bool fitHeight = true;

    void Arrange();
    void Update() override { Arrange(); }
};

}  // namespace engine
