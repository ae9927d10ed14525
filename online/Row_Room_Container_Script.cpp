/*
 * Fills one room row's labels and answers its join button. The labels are also what a click reads
 * back, so the Status and Name texts decide what it does.
 */
#include "online/Row_Room_Container_Script.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "online/Lobby2ManagerScript.h"
#include "online/RowText.h"

namespace tallyra {

void Row_Room_Container_Script::SetNumber(std::optional<std::string_view> text) {
    SetRowText(Number, text);
}
void Row_Room_Container_Script::SetName(std::optional<std::string_view> text) {
    SetRowText(Name, text);
}
void Row_Room_Container_Script::SetPlayers(std::optional<std::string_view> text) {
    SetRowText(Players, text);
}
void Row_Room_Container_Script::SetStatus(std::optional<std::string_view> text) {
    SetRowText(Status, text);
}

void Row_Room_Container_Script::JoinRoomClick() {
    if (audio != nullptr) {
        audio->PlayOneShot(BriefCaseSound);
    }
    // Only the exact text "Open" lets the click through; an empty or unwired Status counts as a
    // game in progress.
    if (RowText(Status) != "Open") {
        GetApp().Statics<Lobby2ManagerScript::Shared>().GameInProgressFlag = true;
        return;
    }
    if (joinRoom) {
        joinRoom(RowText(Name));
    }
}

}  // namespace tallyra
