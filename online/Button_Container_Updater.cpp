/*
 * Passes each of a room row's four texts to SetRowText together with the text object it belongs
 * to, so how a row text is written is decided there.
 */
#include "online/Button_Container_Updater.h"

#include "online/RowText.h"

namespace tallyra {

void Button_Container_Updater::SetNumber(std::optional<std::string_view> text) {
    SetRowText(Number, text);
}
void Button_Container_Updater::SetName(std::optional<std::string_view> text) {
    SetRowText(Name, text);
}
void Button_Container_Updater::SetPlayers(std::optional<std::string_view> text) {
    SetRowText(Players, text);
}
void Button_Container_Updater::SetStatus(std::optional<std::string_view> text) {
    SetRowText(Status, text);
}

}  // namespace tallyra
