#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Text;
}  // namespace engine

namespace tallyra {

// One row of the lobby's room list: number, name, players and status, and a join button. An open room is
// asked for through `joinRoom` (the lobby wires it to its join-or-create); a room already playing only
// raises the lobby's in-progress notice.
class Row_Room_Container_Script : public engine::Component {
public:
    void SetNumber(std::optional<std::string_view> text);
    void SetName(std::optional<std::string_view> text);
    void SetPlayers(std::optional<std::string_view> text);
    void SetStatus(std::optional<std::string_view> text);

    void JoinRoomClick();

    engine::Text* Number = nullptr;
    engine::Text* Name = nullptr;
    engine::Text* Players = nullptr;
    engine::Text* Status = nullptr;
    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;
    // Asks the room service to join the named room, or create it when it has gone.
    std::function<void(const std::string& roomName)> joinRoom;
};

}  // namespace tallyra
