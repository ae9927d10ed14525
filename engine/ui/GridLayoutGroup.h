#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Places the active children that have a RectTransform in rows of `columns` cells from the top down, each
// child `cellSize` big and `spacing` apart. Every row is centred across the group, so a row with fewer
// children than columns (the last one, or one whose children are hidden) has no hole in it. With
// `fitHeight` the group's own height follows its rows. Arranges in its Update every frame; call Arrange to
// place the children at once.
class GridLayoutGroup : public Component {
public:
    int columns = 2;
    Vec2 cellSize{100, 100};
    Vec2 spacing;
    bool fitHeight = true;

    void Arrange();
    void Update() override { Arrange(); }
};

}  // namespace engine
