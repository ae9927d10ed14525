/*
 * Checks how anchors, pivots, scales and grids become rectangles in a reference layout of 1080 x
 * 1920 whose y runs up, and how those map to screen pixels, whose y runs down. The first test
 * calls the static conversions alone; the others build a small hierarchy under one canvas and read
 * the rectangles back, running no frame themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "support/TestApp.h"
#include "support/UiBuilder.h"

namespace {

using engine::Canvas;
using engine::Rect;
using engine::Vec2;

TEST(Canvas, ReferenceLayoutFitsTheScreenCentredAndLetterBoxed) {
    struct Case {
        Vec2 screen;
        Vec2 reference;
        Vec2 pixel;
    };
    // The scale is the smaller of width / 1080 and height / 1920, here 0.5 in each case, so exact
    // comparison holds. At 1000 x 960 the layout is 540 wide, leaving (1000 - 540) / 2 = 230 at
    // each side; at 540 x 1200 the bars are 120 high.
    for (const Case& c : {
             Case{{540, 960}, {0, 0}, {0, 960}},         // Same shape at half size: bottom-left corner.
             Case{{540, 960}, {1080, 1920}, {540, 0}},   // Top-right corner.
             Case{{1000, 960}, {0, 1920}, {230, 0}},     // Too wide: bars left and right.
             Case{{540, 1200}, {540, 960}, {270, 600}},  // Too tall: bars above and below; centre stays.
         }) {
        EXPECT_EQ(Canvas::ReferenceToScreen(c.reference, c.screen), c.pixel);
        EXPECT_EQ(Canvas::ScreenToReference(c.pixel, c.screen), c.reference);
    }
    // The origin moves from the bottom-left to the top-left corner: the top edge, 1820 + 100 =
    // 1920, becomes y 0.
    EXPECT_EQ(Canvas::ReferenceToScreen(Rect{0, 1820, 200, 100}, {540, 960}), (Rect{0, 0, 100, 50}));
}

struct Layout : ::testing::Test {
    tallyra::test::TestApp t;
    // Built from `t`, so it has to stay declared after it.
    engine::Object& canvas = tallyra::test::MakeCanvas(t.app.GetSceneManager().CurrentScene());
};

TEST_F(Layout, AnchorsPivotAndSizeGiveTheRectangle) {
    engine::Object& panel = canvas.GetScene().CreateObject("Panel", &canvas);
    auto& rect = panel.AddComponent<engine::RectTransform>();
    rect.anchorMin = {0.5f, 1};  // Top centre, 300 x 100, hanging 50 below the top edge.
    rect.anchorMax = {0.5f, 1};
    rect.pivot = {0.5f, 1};
    rect.anchoredPosition = {0, -50};
    rect.sizeDelta = {300, 100};
    // The anchor is (540, 1920) and the pivot lands on (540, 1870), so x = 540 - 150 and y = 1870
    // - 100.
    EXPECT_EQ(rect.ReferenceRect(), (Rect{390, 1770, 300, 100}));

    engine::Object& fill = canvas.GetScene().CreateObject("Fill", &panel);
    auto& inner = fill.AddComponent<engine::RectTransform>();
    inner.anchorMin = {0, 0};
    inner.anchorMax = {0.5f, 1};  // Left half of the panel, 10 smaller each way.
    inner.sizeDelta = {-20, -20};
    // Between stretched anchors sizeDelta is added to the span: 150 - 20 = 130 and 100 - 20 = 80.
    EXPECT_EQ(inner.ReferenceRect(), (Rect{400, 1780, 130, 80}));
    EXPECT_EQ(inner.ScreenRect({540, 960}), (Rect{200, 30, 65, 40}));
}

TEST_F(Layout, TransformScaleAndOffsetApplyAroundThePivotAndToChildren) {
    engine::Object& button = tallyra::test::MakeElement(canvas, "ButtonA", {540, 960}, {200, 100});
    button.transform.localScale = {2, 2, 1};
    button.transform.localPosition = {10, 0, 0};
    auto* rect = button.GetComponent<engine::RectTransform>();
    // Doubled about its centre, then moved by an unscaled 10: x = 550 - 200.
    EXPECT_EQ(rect->ReferenceRect(), (Rect{350, 860, 400, 200}));
    engine::Object& label = canvas.GetScene().CreateObject("Label", &button);
    label.AddComponent<engine::RectTransform>().Stretch();
    EXPECT_EQ(label.GetComponent<engine::RectTransform>()->ReferenceRect(), (Rect{350, 860, 400, 200}));
    EXPECT_EQ(label.GetComponent<engine::RectTransform>()->WorldScale(), (Vec2{2, 2}));
}

TEST_F(Layout, AGridPutsItsShownChildrenInCentredRowsAndTakesTheirHeight) {
    // 900 wide, hanging from the middle of the layout.
    engine::Object& group = tallyra::test::MakeElement(canvas, "Grid", {540, 960}, {900, 0});
    group.GetComponent<engine::RectTransform>()->pivot = {0.5f, 1};
    auto& grid = group.AddComponent<engine::GridLayoutGroup>();
    grid.cellSize = {400, 130};
    grid.spacing = {100, 20};
    std::vector<engine::RectTransform*> cells;
    for (int i = 0; i < 5; ++i) {
        cells.push_back(tallyra::test::MakeElement(group, "Cell", {0, 0}, {10, 10})
                            .GetComponent<engine::RectTransform>());
    }
    // The first is hidden: the others close up, two to a row, and the last row's one sits in the middle.
    cells[0]->GetObject().SetActive(false);
    // Three stay shown, so the second row is one short; with four, the third shown cell would
    // start at x 90.
    cells[4]->GetObject().SetActive(false);
    cells.erase(cells.begin());
    grid.Arrange();
    // Two cells and a gap fill the 900 exactly. Rows go down from 960: 960 - 130 = 830, then 830 -
    // 20 - 130 = 680, where the lone cell starts at 540 - 200.
    EXPECT_EQ(cells[0]->ReferenceRect(), (Rect{90, 830, 400, 130}));
    EXPECT_EQ(cells[1]->ReferenceRect(), (Rect{590, 830, 400, 130}));
    EXPECT_EQ(cells[2]->ReferenceRect(), (Rect{340, 680, 400, 130}));
    // The height, 2 x 130 + 20 = 280, grows downwards because the pivot is on the top edge.
    EXPECT_EQ(group.GetComponent<engine::RectTransform>()->ReferenceRect(), (Rect{90, 680, 900, 280}));
}

}  // namespace
