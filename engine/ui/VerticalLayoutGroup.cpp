/*
 * Places rows by rewriting their anchors, pivot and offsets, then fits the group's height to the
 * total.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/Object.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void VerticalLayoutGroup::Arrange() {
    float y = paddingTop;
    bool any = false;
    for (Object* child : GetObject().Children()) {
        auto* row = child->GetComponent<RectTransform>();
        if (row == nullptr || !child->ActiveSelf()) {
            continue;
        }
        // A row that lays out its own children takes its height from them first.
        if (auto* grid = child->GetComponent<GridLayoutGroup>()) {
            grid->Arrange();
        }
        row->anchorMin = {0, 1};
        row->anchorMax = {1, 1};
        row->pivot = {0.5f, 1};
        // Paddings of 10 left and 30 right make the row 40 narrower and shift its centre by -10,
        // leaving exactly those margins.
        row->sizeDelta.x = -(paddingLeft + paddingRight);
        row->anchoredPosition = {(paddingLeft - paddingRight) / 2, -y};
        y += row->sizeDelta.y * child->transform.localScale.y + spacing;
        any = true;
    }
    // Takes back the gap added after the last row.
    if (any) {
        y -= spacing;
    }
    auto* own = GetObject().GetComponent<RectTransform>();
    // With the vertical anchors apart, sizeDelta.y would be added to the span rather than be the
    // height.
    if (fitHeight && own != nullptr && own->anchorMin.y == own->anchorMax.y) {
        own->sizeDelta.y = y + paddingBottom;
    }
}

}  // namespace engine
