/*
 * Computes a window's client area: takes the frame off the usable area, picks a size from the
 * remembered one or the design, raises it to the minimum and centres it in the room left.
 */
#include "engine/internal/WindowFit.h"

#include <algorithm>

namespace engine::internal {

WindowArea WindowFit::Place(WindowArea usable, std::optional<WindowSize> remembered, WindowSize design,
                            WindowFrame frame) {
    const int roomWidth = std::max(1, usable.width - frame.left - frame.right);
    const int roomHeight = std::max(1, usable.height - frame.top - frame.bottom);
    int width = 0;
    int height = 0;
    if (remembered) {
        width = std::min(std::clamp(remembered->width, kMinWidth, kMaxWidth), roomWidth);
        height = std::min(std::clamp(remembered->height, kMinHeight, kMaxHeight), roomHeight);
    } else {
        width = std::max(1, design.width);
        height = std::max(1, design.height);
        if (width > roomWidth || height > roomHeight) {
            // The largest size of the design's shape that fits, in whole points (rounded down, so it fits).
            const long long byHeight = static_cast<long long>(roomHeight) * width / height;
            // A 720x1280 design in a room of 1000x900 gives 900 * 720 / 1280 = 506, which fits, so
            // the result is 506x900.
            if (byHeight <= roomWidth) {
                width = int(byHeight);
                height = roomHeight;
            } else {
                // Height comes first because it still needs the design's width, which the next
                // line overwrites.
                height = int(static_cast<long long>(roomWidth) * height / width);
                width = roomWidth;
            }
        }
    }
    width = std::max(width, kMinWidth);
    height = std::max(height, kMinHeight);
    const int x = usable.x + frame.left + std::max(0, (roomWidth - width) / 2);
    const int y = usable.y + frame.top + std::max(0, (roomHeight - height) / 2);
    return {x, y, width, height};
}

}  // namespace engine::internal
