#pragma once

#include <optional>

namespace engine::internal {

// Sizes in window points (SDL's window units; a HiDPI display has more pixels than points).
struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// A rectangle on the desktop, in window points: a display's usable area, or a window's client area.
struct WindowArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowArea&) const = default;
};

// What the window manager draws around the client area (title bar, borders), in window points.
struct WindowFrame {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// Where the window opens and how large, from the display's usable area (the desktop less its panels and
// docks) and the size the window had last time, if any. No SDL here: the rule is the same for any display.
//
// - Without a remembered size the window takes the design's shape (9:16 portrait) at the design's size, or
//   smaller, keeping the shape, where the usable area less the frame cannot hold that.
// - A remembered size is bounded to kMin..kMax and then to the usable area less the frame, each side on its
//   own: the player chose the shape.
// - Never below kMin: on a display smaller than that the window is as small as allowed and goes to the usable
//   area's top-left corner, so its title bar stays on screen.
// - The frame's outer edge is centred in the usable area.
struct WindowFit {
    static constexpr int kMinWidth = 320;
    static constexpr int kMinHeight = 480;
    static constexpr int kMaxWidth = 3840;
    static constexpr int kMaxHeight = 2160;
    // A title bar and thin borders: what is assumed until the window manager has said what it draws.
    static constexpr WindowFrame kAssumedFrame{34, 2, 2, 2};

    // The client area for a window on `usable`.
    static WindowArea Place(WindowArea usable, std::optional<WindowSize> remembered, WindowSize design,
                            WindowFrame frame = kAssumedFrame);
};

}  // namespace engine::internal
