/*
 * Lays out the active children as a centred grid by overwriting their anchors, pivot, size and
 * position, then sets the group's height from the row count.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <vector>

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void GridLayoutGroup::Arrange() {
    std::vector<RectTransform*> cells;
    for (Object* child : GetObject().Children()) {
        auto* cell = child->GetComponent<RectTransform>();
        if (cell != nullptr && child->ActiveSelf()) {
            cells.push_back(cell);
        }
    }
    const int perRow = std::max(1, columns);
    const int count = static_cast<int>(cells.size());
    for (int i = 0; i < count; ++i) {
        const int row = i / perRow;
        const int inRow = std::min(perRow, count - row * perRow);
        // With 2 columns, cells of 100 and spacing of 10, three children give a first row 210 wide
        // with cells at x -105 and 5, and a second row 100 wide with its cell at -50, y -110.
        const float rowWidth =
            static_cast<float>(inRow) * cellSize.x + static_cast<float>(inRow - 1) * spacing.x;
        RectTransform& cell = *cells[static_cast<size_t>(i)];
        cell.anchorMin = cell.anchorMax = {0.5f, 1};
        cell.pivot = {0, 1};
        cell.sizeDelta = cellSize;
        cell.anchoredPosition = {-rowWidth / 2 + static_cast<float>(i % perRow) * (cellSize.x + spacing.x),
                                 -static_cast<float>(row) * (cellSize.y + spacing.y)};
    }
    auto* own = GetObject().GetComponent<RectTransform>();
    // With separate vertical anchors sizeDelta.y would not be the height itself.
    if (fitHeight && own != nullptr && own->anchorMin.y == own->anchorMax.y) {
        const int rows = (count + perRow - 1) / perRow;
        own->sizeDelta.y =
            rows == 0 ? 0 : static_cast<float>(rows) * cellSize.y + static_cast<float>(rows - 1) * spacing.y;
    }
}

}  // namespace engine
