/*
 * Checks the script behind a room row, its sibling with the same setters, and the name entry, each
 * on a small UI scene built in code. A test wires the script's public fields to freshly made
 * widgets, then acts through setters, clicks or typing, and finally reads back the texts, the
 * shared state or what is still shown. The wiring has to be complete before any setter or click,
 * because the scripts write to whatever their fields point at. Joining a room is replaced by a
 * callback that records the requested names, so the row tests can tell a request from a refusal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "online/Button_Container_Updater.h"
#include "online/GetNameScript.h"
#include "online/Lobby2ManagerScript.h"
#include "online/Row_Room_Container_Script.h"
#include "scenes/UiBuilder.h"
#include "support/BareApp.h"

namespace tallyra::test {
namespace {

using ui::Place;

// Every text starts as "old", so a setter that did nothing would be caught even where the expected
// text is empty.
engine::Text* Field(engine::Object& row, const char* name, float top) {
    return &ui::MakeText(row, name, Place::TopLeft(0, top, 400, 40), "old", 30, {1, 1, 1, 1},
                         engine::TextAnchor::MiddleLeft);
}

// One room row on a bare scene; its join button asks `joined` to take the room.
struct RoomRow {
    // Both callbacks capture `this`, so the fixture has to stay where it was built; a copy or a
    // move would leave them pointing at the first object.
    RoomRow() {
        game.Load([&](engine::Scene& scene) {
            engine::Object& canvas = ui::MakeCanvas(scene, "Canvas");
            engine::Object& object = ui::MakePanel(canvas, "Row", Place::TopLeft(0, 0, 1080, 300));
            row = &object.AddComponent<Row_Room_Container_Script>();
            row->Number = Field(object, "Number", 0);
            row->Name = Field(object, "Name", 50);
            row->Players = Field(object, "Players", 100);
            row->Status = Field(object, "Status", 150);
            row->joinRoom = [this](const std::string& name) { joined.push_back(name); };
            // The click goes through JoinRoomClick, not straight to joinRoom, so the status check
            // sits in the tested path.
            ui::MakeButton(object, "JoinButton", Place::TopLeft(600, 0, 300, 200), "Join", nullptr).onClick =
                [this] { row->JoinRoomClick(); };
        });
    }

    BareApp game;
    // Points at the component created inside the Load callback, so it is usable only once Load has
    // run that callback.
    Row_Room_Container_Script* row = nullptr;
    // Names in the order they were requested; empty means the row refused.
    std::vector<std::string> joined;
};

TEST(RoomRow, SettersWriteTheTextAndAnAbsentTextAsEmpty) {
    RoomRow fixture;
    Row_Room_Container_Script& row = *fixture.row;
    row.SetNumber("3");
    row.SetName("Room42");
    row.SetPlayers("1/2");
    row.SetStatus(std::nullopt);
    EXPECT_EQ(fixture.game.player.Text("Number"), "3");
    EXPECT_EQ(fixture.game.player.Text("Name"), "Room42");
    EXPECT_EQ(fixture.game.player.Text("Players"), "1/2");
    EXPECT_EQ(fixture.game.player.Text("Status"), "");
}

// Number and Players are the absent ones here, while the RoomRow test leaves out Status, so
// between them both kinds of input reach several fields.
TEST(RoomRow, ButtonContainerUpdaterHasTheSameSetters) {
    BareApp game;
    Button_Container_Updater* holder = nullptr;
    game.Load([&](engine::Scene& scene) {
        engine::Object& object = ui::MakePanel(ui::MakeCanvas(scene, "Canvas"), "Row", Place::Fill());
        holder = &object.AddComponent<Button_Container_Updater>();
        holder->Number = Field(object, "Number", 0);
        holder->Name = Field(object, "Name", 50);
        holder->Players = Field(object, "Players", 100);
        holder->Status = Field(object, "Status", 150);
    });
    holder->SetNumber(std::nullopt);
    holder->SetName("Room7");
    holder->SetPlayers(std::nullopt);
    holder->SetStatus("Open");
    EXPECT_EQ(game.player.Text("Number"), "");
    EXPECT_EQ(game.player.Text("Name"), "Room7");
    EXPECT_EQ(game.player.Text("Players"), "");
    EXPECT_EQ(game.player.Text("Status"), "Open");
}

struct JoinCase {
    const char* status;
    bool joins;
};

class RoomRowJoin : public testing::TestWithParam<JoinCase> {};

// Only a row whose status reads exactly "Open" asks for its room; any other raises the in-progress notice.
TEST_P(RoomRowJoin, JoinsOnlyAnOpenRoom) {
    RoomRow fixture;
    fixture.row->SetName("Room12");
    fixture.row->SetStatus(GetParam().status);
    fixture.game.player.Click("JoinButton");
    // A refusal is seen in the lobby script's shared flag, not on the row, so the flag and the
    // recorded names are checked together: one request and no flag, or no request and the flag
    // set.
    const bool flag = fixture.game.app.Statics<Lobby2ManagerScript::Shared>().GameInProgressFlag;
    if (GetParam().joins) {
        EXPECT_EQ(fixture.joined, std::vector<std::string>{"Room12"});
        EXPECT_FALSE(flag);
    } else {
        EXPECT_TRUE(fixture.joined.empty());
        EXPECT_TRUE(flag);
    }
}

// "open" differs from "Open" only in case, which pins an exact comparison; the two in-progress
// wordings show that the refusal doesn't hang on one particular text.
INSTANTIATE_TEST_SUITE_P(Statuses, RoomRowJoin,
                         testing::Values(JoinCase{"Open", true}, JoinCase{"Game In Progress", false},
                                         JoinCase{"Race In Progress", false}, JoinCase{"open", false}));

TEST(GetNameScript, ClickConnectSetsTheNameAndHidesTheEntry) {
    BareApp game;
    game.Load([&](engine::Scene& scene) {
        engine::Object& canvas = ui::MakeCanvas(scene, "Canvas");
        engine::Object& panel = ui::MakePanel(canvas, "NamePanel", Place::Fill());
        auto& script = panel.AddComponent<GetNameScript>();
        // The script sits on the very panel it hides, so the field and the button inside disappear
        // with it.
        script.NamePanel = &panel;
        engine::Object& field = ui::MakePanel(panel, "NameField", Place::TopLeft(0, 0, 600, 120));
        script.name = &field.AddComponent<engine::InputField>();
        script.name->textComponent =
            &ui::MakeText(field, "Text", Place::Fill(), "", 40, {1, 1, 1, 1}, engine::TextAnchor::MiddleLeft);
        // `script` is itself a reference, so the captured one refers to the component and stays
        // good after this callback has returned.
        ui::MakeButton(panel, "ConnectButton", Place::TopLeft(0, 400, 600, 160), "Connect", nullptr).onClick =
            [&script] { script.ClickConnect(); };
    });
    game.player.Type("NameField", "Ayla");
    game.player.Click("ConnectButton");
    EXPECT_EQ(game.app.Statics<GetNameScript::Shared>().Username, "Ayla");
    EXPECT_FALSE(game.player.Shown("NamePanel"));
}

}  // namespace
}  // namespace tallyra::test
