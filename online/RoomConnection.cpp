/*
 * Puts the room client found on the App behind plain functions, turning the game's own enums and
 * structs into the SDK's and back. Nothing is kept between calls: each function looks the client
 * up anew and tests it for null before use. Requests go straight to the client, while the room
 * list and player count are read from what it holds at that moment.
 */
#include "online/RoomConnection.h"

#include "engine/App.h"
#include "net/room/Limits.h"
#include "net/room/Utf8.h"
#include "online/GetNameScript.h"
#include "sdk/room/RoomClient.h"

namespace tallyra {

namespace {

sdk::room::RoomClient* Client(engine::App& app) {
    return app.FindService<sdk::room::RoomClient>();
}

// The number of seats is whatever `maxPlayers` says. Matchmaking is switched on only for an
// Automatic search; ByHand leaves it off, so the player gets the named room or a refusal.
sdk::room::RoomOptions TwoPlayerRoom(bool listed, int maxPlayers, RoomSearch search) {
    sdk::room::RoomOptions options;
    options.listed = listed;
    options.maxPlayers = maxPlayers;
    options.lobby = sdk::room::LobbyId{};
    options.matchmaking = search == RoomSearch::Automatic;
    return options;
}

// Each enumerator has its own case and there is no default, so a compiler can warn when a new one
// is added here without a mapping. The return after the switch catches a value outside the
// enumerators and sends it to All.
sdk::room::Target ToTarget(RoomTarget target) {
    switch (target) {
        case RoomTarget::All:
            return sdk::room::Target::All;
        case RoomTarget::AllBuffered:
            return sdk::room::Target::AllBuffered;
        case RoomTarget::AllBufferedViaServer:
            return sdk::room::Target::AllBufferedViaServer;
        case RoomTarget::AllViaServer:
            return sdk::room::Target::AllViaServer;
        case RoomTarget::OthersBuffered:
            return sdk::room::Target::OthersBuffered;
        case RoomTarget::MasterClient:
            return sdk::room::Target::MasterClient;
    }
    return sdk::room::Target::All;
}

}  // namespace

// Without a room client on the App there is no connection to make, end or use. The player is known in
// rooms by the network name, cut to what the service takes (a name it would refuse is left out).
bool ConnectToRoomService(engine::App& app, const std::string& gameVersion) {
    sdk::room::RoomClient* client = Client(app);
    if (client == nullptr) {
        return false;
    }
    const std::string& name = app.Statics<GetNameScript::Shared>().Username;
    // The limit is in bytes, not characters, so a name with accented or non-Latin letters, which
    // take two or more bytes each in UTF-8, reaches it sooner than a plain ASCII one.
    const std::string_view fitted = net::room::Utf8Prefix(name, net::room::kMaxNameBytes);
    // A name that is not valid UTF-8 becomes an empty nickname and the connection still goes
    // ahead; VersusNames shows a player with an empty name as "Opponent". The view is copied into
    // a string of its own for the client.
    client->SetNickName(net::room::IsValidUtf8(fitted) ? std::string(fitted) : std::string());
    return client->Connect(gameVersion);
}

void DisconnectFromRoomService(engine::App& app) {
    if (sdk::room::RoomClient* client = Client(app)) {
        client->Disconnect();
    }
}

void JoinDefaultLobby(engine::App& app) {
    if (sdk::room::RoomClient* client = Client(app)) {
        client->JoinLobby();
    }
}

std::vector<RoomListing> RoomList(engine::App& app) {
    std::vector<RoomListing> rooms;
    sdk::room::RoomClient* client = Client(app);
    if (client == nullptr) {
        return rooms;
    }
    for (const sdk::room::RoomInfo& info : client->RoomList()) {
        RoomListing room{info.name, info.playerCount, info.maxPlayers, info.open, {}};
        for (const auto& [key, value] : info.properties) {
            // Only 32-bit integers are carried over. A property holding another type is left out
            // of the listing, so a reader must allow for a missing key.
            if (const auto* number = std::get_if<std::int32_t>(&value)) {
                room.properties[key] = *number;
            }
        }
        rooms.push_back(std::move(room));
    }
    return rooms;
}

void CreateListedRoom(engine::App& app, const std::string& name, int maxPlayers, RoomSearch search) {
    if (sdk::room::RoomClient* client = Client(app)) {
        client->CreateRoom(name, TwoPlayerRoom(true, maxPlayers, search));
    }
}

void JoinOrCreateUnlistedRoom(engine::App& app, const std::string& name, int maxPlayers, RoomSearch search) {
    if (sdk::room::RoomClient* client = Client(app)) {
        client->JoinOrCreateRoom(name, TwoPlayerRoom(false, maxPlayers, search));
    }
}

int RoomPlayerCount(engine::App& app) {
    sdk::room::RoomClient* client = Client(app);
    // Having no client and being in no room both end as a null room here, and so as a count of 0.
    const sdk::room::Room* room = client != nullptr ? client->CurrentRoom() : nullptr;
    return room != nullptr ? room->PlayerCount() : 0;
}

// The room is its master client's to close; on the other device this does nothing.
void CloseRoom(engine::App& app) {
    sdk::room::RoomClient* client = Client(app);
    if (client != nullptr && client->InRoom() && client->IsMasterClient()) {
        const sdk::room::Room* room = client->CurrentRoom();
        // A room that is closed already is left alone, so calling this again sends no further
        // request.
        if (room != nullptr && room->open) {
            client->SetRoomOpen(false);
        }
    }
}

void SetAutomaticallySyncScene(engine::App& app, bool on) {
    if (sdk::room::RoomClient* client = Client(app)) {
        client->SetAutomaticallySyncScene(on);
    }
}

// The call goes out without arguments, which is what PlayerName::Receive insists on.
void SendRemoteCall(engine::App& app, int viewId, const std::string& name, RoomTarget target) {
    if (sdk::room::RoomClient* client = Client(app)) {
        client->Call(viewId, name, ToTarget(target));
    }
}

// Goes to the room client and not to the scene manager, because a load through the latter would
// change the scene on this device alone.
void LoadLevelForRoom(engine::App& app, const std::string& scene) {
    if (sdk::room::RoomClient* client = Client(app)) {
        client->LoadScene(scene);
    }
}

}  // namespace tallyra
