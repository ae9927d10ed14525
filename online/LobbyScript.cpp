/*
 * Runs a room browser on the room client: connecting leads to joining the browser's own lobby, and
 * once inside it the GUI pass draws the list. Every pass reads the client and the loader afresh,
 * so the screen follows their state and little is kept here besides the scroll position. Pressing
 * ENTER asks to join a room and starts loading its map, after which the loading bar replaces the
 * list. Mode and map travel as whole-number room properties, written by CreateRoom and checked
 * again before they are shown.
 */
#include "online/LobbyScript.h"

#include <cstdint>
#include <variant>

#include "engine/App.h"
#include "engine/Gui.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "menus/LoaderScene.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

namespace {

// Null when the app has no room client, so callers test the result; DrawRoomList alone relies on
// the test made in OnGUI.
sdk::room::RoomClient* Client(engine::App& app) {
    return app.FindService<sdk::room::RoomClient>();
}

// A new description of the lobby on every use.
sdk::room::LobbyId typpedLobby() {
    return {LobbyScript::LobbyName, sdk::room::LobbyType::SqlFilter};
}

// A listed whole-number property, or nothing when the room lacks it (a room made by "Create Room").
const std::int32_t* WholeProperty(const sdk::room::RoomInfo& room, const char* key) {
    // get_if also gives null when the property holds another type, so a wrongly typed value counts
    // as missing.
    auto found = room.properties.find(key);
    return found == room.properties.end() ? nullptr : std::get_if<std::int32_t>(&found->second);
}

}  // namespace

const char* GameModeName(LobbyScript::GameMode mode) {
    switch (mode) {
        case LobbyScript::GameMode::DM:
            return "DM";
        case LobbyScript::GameMode::TM:
            return "TM";
        case LobbyScript::GameMode::EX:
            return "EX";
    }
    // Reached only by a value outside the three modes, which a cast from a number could produce.
    return "";
}

void LobbyScript::Start() {
    sdk::room::RoomClient* client = Client(GetApp());
    if (client == nullptr) {
        return;
    }
    // Listening starts before Connect, so no event of this connection attempt is missed.
    client->AddListener(this);
    listening_ = true;
    client->Connect(Version);
}

void LobbyScript::OnDestroy() {
    // Removes the listener only if Start added it; Start returns early without a client.
    if (sdk::room::RoomClient* client = Client(GetApp()); client != nullptr && listening_) {
        client->RemoveListener(this);
    }
    listening_ = false;
}

void LobbyScript::OnConnectedToMaster() {
    if (sdk::room::RoomClient* client = Client(GetApp()); client != nullptr && !client->InRoom()) {
        client->JoinLobby(typpedLobby());
        GetApp().GetLog().Info("Lobby Changed");
    }
}

void LobbyScript::OnJoinedLobby() {
    if (sdk::room::RoomClient* client = Client(GetApp())) {
        // The browser loads the map itself when ENTER is pressed, so the client is told not to
        // sync scenes.
        client->SetAutomaticallySyncScene(false);
    }
}

bool LobbyScript::CreateRoom(const std::string& roomName, GameMode mode, Map map) {
    sdk::room::RoomClient* client = Client(GetApp());
    if (client == nullptr) {
        return false;
    }
    sdk::room::RoomOptions options;
    // Stored as int32 because WholeProperty accepts only that type. Mode TM goes out as 1 and is
    // shown as "TM" again in the list.
    options.properties = {{"mode", static_cast<std::int32_t>(mode)}, {"map", static_cast<std::int32_t>(map)}};
    options.listedProperties = {"mode", "map"};
    options.lobby = typpedLobby();
    return client->CreateRoom(roomName, options);
}

void LobbyScript::OnGUI() {
    engine::App& app = GetApp();
    sdk::room::RoomClient* client = Client(app);
    engine::Gui& gui = app.GetGui();
    const engine::Vec2 screen = app.ScreenSize();
    // Halves rounded toward zero, in whole pixels.
    const auto halfWidth = static_cast<float>(static_cast<int>(screen.x) / 2);
    // A height of 1081 gives 540, not 540.5.
    const auto halfHeight = static_cast<float>(static_cast<int>(screen.y) / 2);
    gui.Label(client != nullptr ? client->StateName() : "Disconnected");
    // Loading is tested first, so the list and its ENTER buttons are not drawn while a map loads.
    if (LoaderScene::isLoading(app)) {
        DrawLoading(halfWidth, halfHeight);
    } else if (client != nullptr && client->IsConnected() && client->InLobby()) {
        DrawRoomList(halfWidth, halfHeight);
    }
}

void LobbyScript::DrawRoomList(float halfWidth, float halfHeight) {
    engine::App& app = GetApp();
    sdk::room::RoomClient& client = *Client(app);
    engine::Gui& gui = app.GetGui();
    // A 350 by 300 box centred on the screen: at 1280 by 720 the halves are 640 and 360, so it
    // runs from (465, 210) to (815, 510).
    const engine::Rect area{halfWidth - 175, halfHeight - 150, 350, 300};
    gui.Box(area, "ROOM LIST");
    gui.BeginArea(area);
    gui.Space(25);
    if (gui.Button("Create Room")) {
        client.CreateRoom("Room" + std::to_string(app.GetRandom().Range(1, 10)));
    }
    gui.BeginScrollView(scrollPosition);
    // A copy: entering a room empties the list while we walk it.
    const std::vector<sdk::room::RoomInfo> rooms = client.RoomList();
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const sdk::room::RoomInfo& room = rooms[i];
        const std::int32_t* mode = WholeProperty(room, "mode");
        const std::int32_t* map = WholeProperty(room, "map");
        // A room without the two numbers (or with numbers outside their lists) shows "-" and enters the
        // first map.
        const bool knownMode = mode != nullptr && *mode >= 0 && *mode <= 2;
        // The range must be checked before the cast to Map below, since the number comes from the
        // room's properties; -1 and kMapCount itself both fail.
        const bool knownMap = map != nullptr && *map >= 0 && *map < kMapCount;
        gui.BeginHorizontal();
        gui.Label(room.name);
        gui.Label(std::to_string(room.playerCount) + "/" + std::to_string(room.maxPlayers));
        gui.Label(std::string("MODE ") + (knownMode ? GameModeName(static_cast<GameMode>(*mode)) : "-"));
        gui.Label("MAP " + (knownMap ? std::string(MapName(static_cast<Map>(*map))) : std::string("-")));
        // The join request is made only on a press, and the map loads only if JoinRoom returns
        // true. The loop then carries on, so each Begin call still meets its End call.
        if (gui.Button("ENTER") && client.JoinRoom(room.name)) {
            LoaderScene::LoadMap(app, knownMap ? *map : 0);
        }
        gui.EndHorizontal();
    }
    gui.EndScrollView();
    gui.EndArea();
}

void LobbyScript::DrawLoading(float halfWidth, float halfHeight) {
    engine::App& app = GetApp();
    engine::Gui& gui = app.GetGui();
    const float progress = LoaderScene::progress(app);
    // The bar grows with progress: 0.5 gives a width of 150 and a colour halfway between red and
    // green. The label below uses the same width.
    const float width = 300 * progress;
    gui.FillRect({halfWidth - 175, halfHeight - 50, width, 50},
                 engine::Color::Lerp({1, 0, 0, 1}, {0, 1, 0, 1}, progress));
    gui.Label({halfWidth - 175, halfHeight - 75, width, 50},
              "LOADING SCENE " + std::string(MapName(LoaderScene::mapLoading(app))), engine::Color::White());
}

}  // namespace tallyra
