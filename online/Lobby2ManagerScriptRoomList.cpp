// The lobby's hand-operated room list: rows rebuilt from the room list every FireRate seconds, the F
// rebuild, and the create-room panel.
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/ui/InputField.h"
#include "online/Lobby2ManagerScript.h"
#include "online/RoomConnection.h"
#include "online/Row_Room_Container_Script.h"

namespace tallyra {

// Only asks for the removal of the panel's current children, so both rebuild paths call it before
// BuildRows; otherwise the new rows would be added below the old ones.
void Lobby2ManagerScript::ClearRows() {
    if (RoomsListPanel == nullptr) {
        return;
    }
    for (engine::Object* row : RoomsListPanel->Children()) {
        // Hidden at once: the list's layout stacks the new rows in the same frame, from the top.
        row->SetActive(false);
        row->Destroy();
    }
}

// Both rebuild paths end here. The timed refresh passes keepScale true, which resets each row's
// scale and logs nothing; the F rebuild passes false, which logs the room count and resets
// position and rotation instead. closedStatus is the text for a room that is not open.
void Lobby2ManagerScript::BuildRows(const char* closedStatus, bool keepScale) {
    if (RoomsListPanel == nullptr || !Row_Room) {
        return;
    }
    const std::vector<RoomListing> rooms = RoomList(GetApp());
    if (!keepScale) {
        GetApp().GetLog().Info("Length" + std::to_string(rooms.size()));
    }
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const RoomListing& room = rooms[i];
        Row_Room_Container_Script& row = Row_Room(*RoomsListPanel);
        // Rows are numbered from 1, so rooms[0] shows "1".
        row.SetNumber(std::to_string(i + 1));
        row.SetName(room.name);
        row.SetPlayers(std::to_string(room.playerCount) + "/" + std::to_string(room.maxPlayers));
        row.SetStatus(room.open ? "Open" : closedStatus);
        // The callback holds a bare this, so a row must not be pressed once the lobby component is
        // gone.
        row.joinRoom = [this](const std::string& name) { JoinListedRoom(name); };
        engine::Transform& transform = row.GetObject().transform;
        if (keepScale) {
            transform.localScale = {1, 1, 1};
        } else {
            transform.localPosition = {0, 0, 0};
            transform.rotationZ = 0;
        }
    }
}

void Lobby2ManagerScript::RefreshRoomList() {
    ClearRows();
    BuildRows("Game In Progress", true);
    // Sets when the next refresh is due: at time 10 with the default FireRate of 2, Fire becomes
    // 12.
    Fire = static_cast<float>(GetApp().GetTime().Now()) + FireRate;
}

// Leaves Fire alone, so a rebuild by hand does not move the timed refresh.
void Lobby2ManagerScript::RebuildRoomList() {
    GetApp().GetLog().Info("F is Pressed");
    ClearRows();
    BuildRows("Race In Progress", false);
}

void Lobby2ManagerScript::JoinListedRoom(const std::string& roomName) {
    JoinOrCreateUnlistedRoom(GetApp(), roomName, 2, RoomSearch::ByHand);
}

void Lobby2ManagerScript::CreateRoomLobbyButton() {
    PlayClick();
    if (CreateRoomPanel != nullptr) {
        CreateRoomPanel->SetActive(true);
    }
    if (LobbyPanel != nullptr) {
        LobbyPanel->SetActive(false);
    }
}

void Lobby2ManagerScript::CreateRoomPanelButton() {
    PlayClick();
    const std::string typed = RoomNameField != nullptr ? RoomNameField->GetText() : std::string();
    // An empty field, or no field at all, falls back to a random room name.
    CreateListedRoom(GetApp(), typed.empty() ? RandomRoomName() : typed, 2, RoomSearch::ByHand);
    if (CreateRoomPanel != nullptr) {
        CreateRoomPanel->SetActive(false);
    }
    if (CreateRoomNameLoadingPanel != nullptr) {
        CreateRoomNameLoadingPanel->SetActive(true);
    }
}

}  // namespace tallyra
