/*
 * Checks the scripts that fit a scene to the shape of the screen: one that rescales the camera's
 * view, one that moves interface elements on certain shapes, and one that sets a scroll bar when
 * its screen starts. Each test builds a small scene in code, keeps pointers to the components it
 * made, and runs frames so that the scripts act. The shape tests use a platform whose size they
 * choose, and some change it while the scene runs.
 */
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Scrollbar.h"
#include "menus/AspectRatioScript.h"
#include "menus/ResolutionGuiAdjustmentScript.h"
#include "menus/ScrollbarValueAdjusterScript.h"
#include "support/BareApp.h"
#include "support/TestPlatform.h"

namespace tallyra::test {
namespace {

struct Shape {
    float width;
    float height;
};

// A test App on a screen the test can resize.
struct ResizableApp : BareApp {
    explicit ResizableApp(Shape shape) {
        auto backend = std::make_unique<TestPlatform>(shape.width, shape.height);
        // The pointer is taken before the app becomes the owner of the platform, and it is valid
        // only as long as the app keeps that platform.
        screen = backend.get();
        app.SetPlatform(std::move(backend));
    }
    void Resize(Shape shape) {
        screen->Resize(shape.width, shape.height);
        // Scripts react during a frame, so a resize without one would leave the old layout to be
        // measured.
        player.Frames(1);
    }
    TestPlatform* screen;
};

// The expected size keeps width constant: size times aspect stays 5 * 0.75 = 3.75. At 1080x2160
// the aspect is 0.5, giving 7.5; at 1440x1080 it is 4/3, giving 2.8125. The 1536x2048 case has
// more pixels but the same 3:4 shape, so it stays at 5.
struct AspectCase {
    Shape screen;
    float viewSize;
};

class AspectRatioTest : public testing::TestWithParam<AspectCase> {};

// A scene laid out for 3:4 with a view size of 5.
TEST_P(AspectRatioTest, KeepsTheWidthOfTheViewOnEveryShape) {
    // Starts on the shape the scene was laid out for, where the size must not change, so that the
    // later change can come only from the resize.
    ResizableApp game({1080, 1440});
    engine::Camera* camera = nullptr;
    game.Load([&](engine::Scene& scene) {
        engine::Object& object = scene.CreateObject("Main Camera");
        camera = &object.AddComponent<engine::Camera>();
        camera->orthographicSize = 5;
        object.AddComponent<AspectRatioScript>().targetAspect = 0.75f;
    });
    game.player.Frames(1);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 5);

    game.Resize(GetParam().screen);
    EXPECT_FLOAT_EQ(camera->orthographicSize, GetParam().viewSize);
}

INSTANTIATE_TEST_SUITE_P(Shapes, AspectRatioTest,
                         testing::Values(AspectCase{{1080, 1440}, 5}, AspectCase{{1080, 2160}, 7.5f},
                                         AspectCase{{1440, 1080}, 2.8125f}, AspectCase{{1536, 2048}, 5}));

// firstX and secondX are world positions after the script has run. 540 and 470 are the places
// given by the layout, so a case that expects them says the script must leave the elements alone.
struct GuiCase {
    Shape screen;
    float firstX;
    float secondX;
};

class ResolutionGuiAdjustmentTest : public testing::Test {
protected:
    // Two elements laid out at world x 540 and 470, the second under a parent at half scale.
    void Build(engine::Scene& scene) {
        engine::Object& canvas = scene.CreateObject("Canvas");
        canvas.AddComponent<engine::Canvas>();
        first = &canvas.GetScene().CreateObject("First", &canvas).AddComponent<engine::RectTransform>();
        first->anchoredPosition = {0, 300};
        engine::Object& holder = scene.CreateObject("Holder", &canvas);
        holder.AddComponent<engine::RectTransform>().Stretch();
        holder.transform.localScale = {0.5f, 0.5f, 1};
        second = &scene.CreateObject("Second", &holder).AddComponent<engine::RectTransform>();
        // Anchored to the holder's left edge, which at half scale about the centre of a 1080-wide
        // canvas lies at 540 - 270 = 270. The offset of 400 is halved as well, so the element
        // lands at 270 + 200 = 470.
        second->anchorMin = second->anchorMax = {0, 0.5f};
        second->anchoredPosition = {400, 0};
        auto& script = canvas.AddComponent<ResolutionGuiAdjustmentScript>();
        script.GuiObjects = {first, second};
        // Entries pair with GuiObjects by index and are world positions, not anchored ones. The
        // second element reaches 1170 only if the script allows for its parent's scale and its own
        // anchor.
        script.XpositionsThreeRatioFour = {-90, 1170};
        script.XpositionsTwoRatioThree = {-50, 1130};
    }
    static float WorldX(const engine::RectTransform* element) { return element->ReferenceRect().Center().x; }

    engine::RectTransform* first = nullptr;
    engine::RectTransform* second = nullptr;
};

class ResolutionGuiShapesTest : public ResolutionGuiAdjustmentTest,
                                public testing::WithParamInterface<GuiCase> {};

TEST_P(ResolutionGuiShapesTest, MovesEveryElementOnlyOnItsShape) {
    ResizableApp game(GetParam().screen);
    game.Load([&](engine::Scene& scene) { Build(scene); });
    // Heights are taken before the first frame, while the script has not yet moved anything, to
    // show later that only x changes.
    const float firstY = first->ReferenceRect().Center().y;
    const float secondY = second->ReferenceRect().Center().y;
    game.player.Frames(2);

    EXPECT_NEAR(WorldX(first), GetParam().firstX, 0.01f);
    EXPECT_NEAR(WorldX(second), GetParam().secondX, 0.01f);
    EXPECT_FLOAT_EQ(first->ReferenceRect().Center().y, firstY);
    EXPECT_FLOAT_EQ(second->ReferenceRect().Center().y, secondY);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ResolutionGuiShapesTest,
                         testing::Values(GuiCase{{1536, 2048}, -90, 1170},   // 3:4
                                         GuiCase{{1080, 1620}, -50, 1130},   // 2:3
                                         GuiCase{{1080, 1920}, 540, 470},    // 9:16
                                         GuiCase{{1080, 1400}, 540, 470}));  // 0.771, just past 3:4

TEST_F(ResolutionGuiAdjustmentTest, LeavingTheShapeDoesNotPutElementsBack) {
    ResizableApp game({1536, 2048});
    game.Load([&](engine::Scene& scene) { Build(scene); });
    game.player.Frames(1);
    game.Resize({1080, 1920});
    game.player.Frames(3);
    EXPECT_NEAR(WorldX(first), -90, 0.01f);
    EXPECT_NEAR(WorldX(second), 1170, 0.01f);

    // The script is still watching after the shape that matched nothing: 2:3 moves the first
    // element from -90 to -50.
    game.Resize({1080, 1620});
    EXPECT_NEAR(WorldX(first), -50, 0.01f);
}

TEST(ScrollbarValueAdjusterScriptTest, PutsTheScrollBarAtTheTopWhenTheScreenStarts) {
    BareApp game;
    engine::Scrollbar* bar = nullptr;
    game.Load([&](engine::Scene& scene) {
        engine::Object& object = scene.CreateObject("Scrollbar");
        bar = &object.AddComponent<engine::Scrollbar>();
        bar->SetValueWithoutNotify(0.2f);
        object.AddComponent<ScrollbarValueAdjusterScript>().sbar = bar;
    });
    // Loading alone must not move the bar; the change to 1 belongs to the first frame.
    EXPECT_FLOAT_EQ(bar->Value(), 0.2f);
    game.player.Frames(1);
    EXPECT_FLOAT_EQ(bar->Value(), 1);
}

}  // namespace
}  // namespace tallyra::test
