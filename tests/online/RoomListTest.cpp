// The lobby's hand-operated room list on a third phone, whose automatic search found a full room.
#include <gtest/gtest.h>

#include <string>

#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/ui/Text.h"
#include "online/Lobby2ManagerScript.h"
#include "online/Row_Room_Container_Script.h"
#include "support/OnlineDevice.h"

namespace tallyra::test {
namespace {

int Rows(OnlineDevice& device) {
    engine::Object* panel = device.app.GetSceneManager().FindAny("RoomsListPanel");
    return panel != nullptr ? static_cast<int>(panel->Children().size()) : -1;
}

// The first row's texts, read off the row itself.
struct RowTexts {
    std::string number, name, players, status;
};
RowTexts FirstRow(OnlineDevice& device) {
    engine::Object* panel = device.app.GetSceneManager().FindAny("RoomsListPanel");
    if (panel == nullptr || panel->Children().empty()) {
        return {};
    }
    auto* row = panel->Children().front()->GetComponent<Row_Room_Container_Script>();
    return {row->Number->text, row->Name->text, row->Players->text, row->Status->text};
}

// A service that holds one room at most.
net::room::RoomCoreOptions OneRoom() {
    net::room::RoomCoreOptions options;
    options.maxRooms = 1;
    return options;
}

// Ayla makes a room by hand and Cora's search joins it; Bram's search asks for their full room, the service
// has no other room to seat it in, so it is refused and Bram is shown the room list.
struct ThreePhones {
    ThreePhones() {
        ayla.EnterLobby();
        RunBothUntil(
            {&ayla}, [&] { return ayla.Client().InLobby(); }, 1);
        sdk::room::RoomOptions byHand;
        byHand.maxPlayers = 2;
        ayla.Client().CreateRoom("Room5", byHand);
        RunBoth({&ayla}, 3);
        cora.EnterLobby();
        RunBoth({&ayla, &cora}, 0.5);
        bram.EnterLobby();
        refused = RunBothUntil(
            {&ayla, &cora, &bram},
            [&] { return bram.Scene() == "Lobby2Scene" && bram.player.Shown("LobbyPanel"); }, 4);
    }
    void Run(double seconds) { RunBoth({&ayla, &cora, &bram}, seconds); }

    sdk::room::InMemoryRoomServer server{OneRoom()};
    OnlineDevice ayla{server, "Ayla"};
    OnlineDevice cora{server, "Cora"};
    OnlineDevice bram{server, "Bram"};
    bool refused = false;
};

TEST(RoomList, RowsFollowTheLobbyAndAClosedRoomShowsTheInProgressNotice) {
    ThreePhones phones;
    ASSERT_TRUE(phones.refused);
    OnlineDevice& bram = phones.bram;
    phones.Run(2.1);
    ASSERT_EQ(Rows(bram), 1);
    const RowTexts row = FirstRow(bram);
    EXPECT_EQ(row.number, "1");
    EXPECT_EQ(row.name, phones.ayla.Client().CurrentRoom()->name);
    EXPECT_EQ(row.players, "2/2");
    EXPECT_EQ(row.status, "Open");

    // The quiz starts in that room: it closes, and the next refresh says so.
    ASSERT_TRUE(RunBothUntil(
        {&phones.ayla, &phones.cora, &bram}, [&] { return phones.ayla.Scene() == "Level1"; }, 8));
    phones.Run(2.1);
    EXPECT_EQ(FirstRow(bram).status, "Game In Progress");
    EXPECT_FALSE(bram.player.Shown("GameInProgressPanel"));
    bram.player.Click("JoinButton");
    bram.player.Frames(2);
    EXPECT_TRUE(bram.player.Shown("GameInProgressPanel"));
    EXPECT_EQ(bram.Client().CurrentRoom(), nullptr);
    phones.Run(1.1);
    EXPECT_FALSE(bram.player.Shown("GameInProgressPanel"));

    // The room goes when its players leave; the next refresh leaves the list empty.
    phones.ayla.Client().Disconnect();
    phones.cora.Client().Disconnect();
    phones.Run(2.1);
    EXPECT_EQ(Rows(bram), 0);
}

}  // namespace
}  // namespace tallyra::test
