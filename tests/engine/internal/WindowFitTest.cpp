// Where the first window opens and how large, for displays a desktop player has.
#include <gtest/gtest.h>

#include "engine/internal/WindowFit.h"
#include "support/MathPrinters.h"

namespace {

using engine::internal::WindowArea;
using engine::internal::WindowFit;
using engine::internal::WindowFrame;
using engine::internal::WindowSize;

constexpr WindowSize kDesign{540, 960};
constexpr WindowFrame kFrame{34, 2, 2, 2};

struct Case {
    const char* what;
    WindowArea usable;
    std::optional<WindowSize> remembered;
    WindowArea opens;
};

TEST(WindowFitTest, TheWindowFitsTheUsableAreaAndKeepsItsBounds) {
    const Case cases[] = {
        // 1280 x 800 with a 30-point panel on top: 734 points of room, 9:16 below the design's size.
        {"laptop", {0, 30, 1280, 770}, std::nullopt, {434, 64, 412, 734}},
        {"full HD", {0, 0, 1920, 1040}, std::nullopt, {690, 56, 540, 960}},
        // 9:16 at 564 points high is 317 wide, below the least width.
        {"800 x 600", {0, 0, 800, 600}, std::nullopt, {240, 34, 320, 564}},
        {"a second display to the right", {1920, 0, 1280, 1024}, std::nullopt, {2290, 48, 540, 960}},
        {"remembered below the least size", {0, 0, 1920, 1040}, WindowSize{300, 400}, {800, 296, 320, 480}},
        {"remembered larger than the display",
         {0, 0, 1920, 1040},
         WindowSize{3000, 3000},
         {2, 34, 1916, 1004}},
        {"remembered, fits", {0, 30, 1280, 770}, WindowSize{600, 700}, {340, 81, 600, 700}},
        // Smaller than the least size: as small as allowed, its title bar on screen.
        {"tiny display", {0, 0, 640, 400}, std::nullopt, {160, 34, 320, 480}},
    };
    for (const Case& c : cases) {
        const WindowArea placed = WindowFit::Place(c.usable, c.remembered, kDesign, kFrame);
        EXPECT_EQ(placed, c.opens) << c.what;
        if (placed.width > WindowFit::kMinWidth || placed.height > WindowFit::kMinHeight) {
            EXPECT_GE(placed.y - kFrame.top, c.usable.y) << c.what << ": the title bar is on screen";
            EXPECT_LE(placed.y + placed.height + kFrame.bottom, c.usable.y + c.usable.height) << c.what;
            EXPECT_LE(placed.x + placed.width + kFrame.right, c.usable.x + c.usable.width) << c.what;
        }
    }
}

}  // namespace
