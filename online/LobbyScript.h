#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"
#include "menus/Map.h"
#include "sdk/room/RoomListener.h"

namespace tallyra {

// The self-contained room browser, drawn in the immediate-mode pass: it works in a lobby of its own whose
// rooms carry a game mode and a map, lists them, makes rooms and enters one, loading the room's map.
class LobbyScript : public engine::Component, public sdk::room::RoomListener {
public:
    // The browser's own game modes (nothing to do with the "GameMode" preference).
    enum class GameMode { DM = 0, TM = 1, EX = 2 };

    static constexpr const char* Version = "1.0v";
    static constexpr const char* LobbyName = "MainLobby";

    void Start() override;
    void OnGUI() override;
    void OnDestroy() override;

    void OnConnectedToMaster() override;
    void OnJoinedLobby() override;

    // Makes a room in "MainLobby" whose "mode" and "map" are listed there; whether the request was sent.
    bool CreateRoom(const std::string& roomName, GameMode mode, Map map);

    // Kept between passes.
    engine::Vec2 scrollPosition{0, 0};

private:
    void DrawRoomList(float width, float height);
    void DrawLoading(float width, float height);
    bool listening_ = false;
};

// The mode's own name, as the browser shows it.
const char* GameModeName(LobbyScript::GameMode mode);

}  // namespace tallyra
