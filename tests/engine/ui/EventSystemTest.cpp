#include <gtest/gtest.h>

#include "engine/Input.h"
#include "engine/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Overlay.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "support/TestApp.h"
#include "support/UiBuilder.h"

namespace {

using engine::Button;
using engine::Vec2;

struct Pointer : ::testing::Test {
    tallyra::test::TestApp t;
    engine::Scene& scene = t.app.GetSceneManager().CurrentScene();
    engine::Object& canvas = tallyra::test::MakeCanvas(scene);
    std::vector<std::string> clicks;

    Button& Make(engine::Object& parent, const std::string& name, Vec2 centre) {
        Button& button = tallyra::test::MakeButton(parent, name, centre);
        button.onClick = [this, name] { clicks.push_back(name); };
        return button;
    }
    void ClickAt(Vec2 point) {
        t.app.GetInput().Click(point);
        t.app.Frame();
    }
};

TEST_F(Pointer, ClickGoesToTheTopmostShownButtonWhileItIsInteractable) {
    Button& below = Make(canvas, "Below", {540, 960});
    Button& above = Make(canvas, "Above", {540, 960});  // Later in the hierarchy: drawn on top.
    ClickAt({540, 960});
    above.interactable = false;
    ClickAt({540, 960});  // Lands on the greyed button, which takes it.
    above.GetObject().SetActive(false);
    ClickAt({540, 960});
    below.interactable = false;
    ClickAt({540, 960});
    ClickAt({100, 100});  // Nothing there.
    EXPECT_EQ(clicks, (std::vector<std::string>{"Above", "Below"}));
}

// A picture takes the presses that land on it: a picture of a button's own passes them to the button, any
// other keeps them from what it covers, unless it is pure decoration.
TEST_F(Pointer, APictureOverAButtonTakesItsPresses) {
    Button& button = Make(canvas, "Button", {540, 960});
    engine::Object& icon = tallyra::test::MakeElement(button.GetObject(), "Icon", {100, 50}, {60, 60});
    icon.AddComponent<engine::Image>();
    ClickAt({540, 960});
    engine::Object& cover = tallyra::test::MakeElement(canvas, "Cover", {540, 960}, {1080, 400});
    auto& picture = cover.AddComponent<engine::Image>();
    ClickAt({540, 960});
    EXPECT_EQ(t.app.GetEventSystem().RaycastElement({540, 960}), &cover);
    picture.raycastTarget = false;
    ClickAt({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"Button", "Button"}));
}

// An overlay takes every press beneath it, wherever it lands, and only its own controls take presses.
TEST_F(Pointer, AShownOverlayTakesEveryPressBeneathIt) {
    Make(canvas, "Beneath", {540, 300});
    engine::Object& layer = tallyra::test::MakeCanvas(scene, "Layer", 5);
    engine::Object& dialog = tallyra::test::MakeElement(layer, "Dialog", {540, 1200}, {600, 600});
    dialog.AddComponent<engine::Image>();
    dialog.AddComponent<engine::Overlay>();
    Make(dialog, "DialogButton", {300, 300});
    ClickAt({540, 300});
    ClickAt({540, 1200});
    EXPECT_EQ(t.app.GetEventSystem().TopOverlay(), dialog.GetComponent<engine::Overlay>());
    dialog.SetActive(false);
    ClickAt({540, 300});
    EXPECT_EQ(clicks, (std::vector<std::string>{"DialogButton", "Beneath"}));
}

TEST_F(Pointer, HigherSortOrderCanvasIsOnTopWhateverItsPlace) {
    engine::Object& overlay = tallyra::test::MakeCanvas(scene, "Overlay", 5);
    Make(overlay, "OverlayButton", {540, 960});
    engine::Object& later = tallyra::test::MakeCanvas(scene, "Later", 0);
    Make(later, "LaterButton", {540, 960});
    ClickAt({540, 960});
    EXPECT_EQ(clicks, (std::vector<std::string>{"OverlayButton"}));
}

TEST_F(Pointer, ReleaseAwayFromThePressedButtonIsNoClickAndItTintsWhilePressed) {
    Button& button = Make(canvas, "ButtonA", {540, 960});
    engine::Input& input = t.app.GetInput();
    input.PointerButton(true, {540, 960});
    t.app.Frame();
    EXPECT_EQ(button.targetGraphic->DrawColor(), button.pressedColor);
    input.PointerButton(false, {900, 100});
    t.app.Frame();
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(button.targetGraphic->DrawColor(), engine::Color::White());
    button.interactable = false;
    EXPECT_EQ(button.targetGraphic->DrawColor(), button.disabledColor);
}

struct Keyboard : Pointer {
    void Press(engine::Key key) {
        t.app.GetInput().PressKey(key);
        t.app.Frame();
    }
};

TEST_F(Keyboard, ReturnPressesTheLastClickedButtonOnlyWhileAPlayerCouldClickIt) {
    Button& a = Make(canvas, "ButtonA", {540, 400});
    Make(canvas, "ButtonB", {540, 1400});
    Press(engine::Key::Return);  // Nothing has the focus yet.
    ClickAt({540, 400});
    Press(engine::Key::Return);
    a.interactable = false;
    Press(engine::Key::Return);
    a.interactable = true;
    a.GetObject().SetActive(false);
    Press(engine::Key::Return);
    a.GetObject().SetActive(true);
    Button& cover = Make(canvas, "Cover", {540, 400});  // Drawn over A, taking its clicks.
    Press(engine::Key::Return);
    EXPECT_EQ(t.app.GetEventSystem().Focused(), &a);
    cover.GetObject().SetActive(false);
    Press(engine::Key::Return);
    ClickAt({100, 100});  // A press on nothing drops the focus.
    Press(engine::Key::Return);
    EXPECT_EQ(clicks, (std::vector<std::string>{"ButtonA", "ButtonA", "ButtonA"}));
}

TEST_F(Keyboard, TabMovesTheFocusInDrawOrderPastButtonsNobodyCanClick) {
    Button& a = Make(canvas, "ButtonA", {540, 400});
    Make(canvas, "ButtonB", {540, 800}).interactable = false;
    Button& c = Make(canvas, "ButtonC", {540, 1200});
    Press(engine::Key::Tab);
    EXPECT_EQ(t.app.GetEventSystem().Focused(), &a);
    Press(engine::Key::Tab);
    EXPECT_EQ(t.app.GetEventSystem().Focused(), &c);
    Press(engine::Key::Return);
    Press(engine::Key::Tab);  // Round to the first again.
    EXPECT_EQ(t.app.GetEventSystem().Focused(), &a);
    EXPECT_EQ(clicks, (std::vector<std::string>{"ButtonC"}));
}

// What a screen beneath an overlay hears of the keys.
struct KeyListener : engine::Component {
    std::vector<std::string> heard;
    void Update() override {
        const engine::Input& input = GetApp().GetInput();
        if (input.GetKeyDown(engine::Key::Escape)) {
            heard.push_back("Escape");
        }
        if (input.KeysAllowed() && input.GetKeyDown(engine::Key::D)) {
            heard.push_back("D");
        }
    }
};

// The keys of a frame are the topmost overlay's: Escape runs its back action alone, and the screen beneath
// is allowed no key until the overlay is gone.
TEST_F(Keyboard, UnderAnOverlayEscapeIsItsAloneAndNoOtherKeyIsAllowed) {
    auto& beneath = scene.CreateObject("Menu").AddComponent<KeyListener>();
    engine::Object& dialog = tallyra::test::MakeElement(canvas, "Dialog", {540, 960}, {600, 600});
    auto& overlay = dialog.AddComponent<engine::Overlay>();
    engine::Object& top = tallyra::test::MakeElement(canvas, "Top", {540, 960}, {600, 600});
    int backs = 0;
    top.AddComponent<engine::Overlay>().onBack = [&] {
        ++backs;
        top.SetActive(false);
    };
    overlay.onBack = [&] { dialog.SetActive(false); };
    Press(engine::Key::D);
    Press(engine::Key::Escape);  // Closes the top one only.
    EXPECT_EQ(backs, 1);
    EXPECT_TRUE(dialog.ActiveSelf());
    Press(engine::Key::Escape);
    EXPECT_FALSE(dialog.ActiveSelf());
    EXPECT_TRUE(beneath.heard.empty());
    Press(engine::Key::Escape);
    Press(engine::Key::D);
    EXPECT_EQ(beneath.heard, (std::vector<std::string>{"Escape", "D"}));
}

// Tab and Shift+Tab go round the buttons and fields alike; a field reached so takes the keyboard with its
// text selected, and Return in a field only ends the edit, never pressing the focused button.
TEST_F(Keyboard, TabGoesRoundButtonsAndFieldsAndReturnInAFieldOnlyEndsTheEdit) {
    Button& a = Make(canvas, "ButtonA", {540, 400});
    auto field = [&](const char* name, float y) -> engine::InputField& {
        return tallyra::test::MakeElement(canvas, name, {540, y}, {600, 100})
            .AddComponent<engine::InputField>();
    };
    engine::InputField& name = field("NameField", 800);
    engine::InputField& mail = field("MailField", 1200);
    mail.SetText("ann@example.org");
    std::vector<std::string> ended;
    name.onEndEdit = [&ended](const std::string& text) { ended.push_back(text); };
    ClickAt({540, 400});
    Press(engine::Key::Tab);
    EXPECT_TRUE(name.IsFocused());
    Press(engine::Key::Tab);
    EXPECT_TRUE(mail.IsFocused());
    EXPECT_EQ(ended.size(), 1u) << "Tab ends the edit it leaves";
    EXPECT_EQ(mail.SelectionStart(), 0u);
    EXPECT_EQ(mail.SelectionEnd(), mail.GetText().size());
    Press(engine::Key::Tab);  // Round to the first again.
    EXPECT_EQ(t.app.GetEventSystem().Focused(), &a);
    EXPECT_EQ(t.app.GetInput().FocusedInputField(), nullptr);
    t.app.GetInput().KeyEvent(engine::Key::Shift, true);
    Press(engine::Key::Tab);
    t.app.GetInput().KeyEvent(engine::Key::Shift, false);
    EXPECT_TRUE(mail.IsFocused()) << "Shift+Tab goes back";
    Press(engine::Key::Return);
    EXPECT_FALSE(mail.IsFocused());
    EXPECT_EQ(clicks, (std::vector<std::string>{"ButtonA"}));
}

struct List : Pointer {
    engine::Object& view = tallyra::test::MakeElement(canvas, "RoomsList", {540, 960}, {400, 300});
    engine::Object& content = scene.CreateObject("RoomsListPanel", &view);
    engine::ScrollRect& scroll = view.AddComponent<engine::ScrollRect>();

    void SetUp() override {
        view.AddComponent<engine::RectMask>();
        auto& rect = content.AddComponent<engine::RectTransform>();
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 1};
        rect.sizeDelta = {400, 0};
        content.AddComponent<engine::VerticalLayoutGroup>();
        scroll.content = &rect;
        for (int i = 0; i < 10; ++i) {
            Make(content, "Row" + std::to_string(i), {0, 0});
        }
        t.app.Frame();  // The layout places the rows: 100 high each, from the top of the view.
    }
};

TEST_F(List, RowsAreStackedAndOnlyTheShownOnesTakeClicks) {
    auto rowRect = [&](int i) {
        engine::Object* row = t.app.GetSceneManager().Find("Row" + std::to_string(i));
        return row->GetComponent<engine::RectTransform>()->ReferenceRect();
    };
    EXPECT_EQ(rowRect(0), (engine::Rect{340, 1010, 400, 100}));
    EXPECT_EQ(rowRect(3), (engine::Rect{340, 710, 400, 100}));
    ClickAt({540, 1050});
    ClickAt({540, 750});  // Row 3 lies there, outside the view: clipped.
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row0"}));
}

TEST_F(List, WheelAndDragScrollWithinRangeAndADragIsNoClick) {
    EXPECT_EQ(scroll.VerticalNormalizedPosition(), 1);
    t.app.GetInput().PointerMove({540, 960});
    t.app.GetInput().Wheel(-2);  // Down two steps of 60.
    t.app.Frame();
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1 - 120.0f / 700, 1e-5);
    engine::Input& input = t.app.GetInput();
    input.PointerButton(true, {540, 900});
    t.app.Frame();
    input.PointerMove({540, 3000});  // Far past the end.
    t.app.Frame();
    input.PointerButton(false, {540, 3000});
    t.app.Frame();
    EXPECT_EQ(scroll.VerticalNormalizedPosition(), 0);
    EXPECT_TRUE(clicks.empty());
    ClickAt({540, 1050});  // Scrolled to the end: the top of the view shows row 7.
    EXPECT_EQ(clicks, (std::vector<std::string>{"Row7"}));
}

}  // namespace
