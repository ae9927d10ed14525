#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/room/NetworkObjectHost.h"
#include "sdk/room/RoomListener.h"
#include "sdk/room/RoomTypes.h"
#include "sdk/room/SceneLoader.h"
#include "sdk/room/Transport.h"

namespace engine {
class Log;
class MainThreadQueue;
}  // namespace engine

namespace sdk::room {

// One device's client of the room service. Everything it reports (listener calls, remote calls, networked
// objects, synchronized scene loads) happens on the main thread, between frames, through the App's
// MainThreadQueue. Requests return false, with a log line, when they cannot be sent in the current state;
// the service's answer comes later through the listeners.
class RoomClient {
public:
    using CallHandler = std::function<void(const RemoteCall& call)>;

    RoomClient(engine::MainThreadQueue& queue, engine::Log& log, TransportFactory transports);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // ---- connection ----
    // The player's name in rooms; set before connecting.
    void SetNickName(std::string name);
    const std::string& NickName() const;
    // Clients of different game versions never meet: they see different lobbies and rooms.
    bool Connect(const std::string& gameVersion);
    // Harmless when not connected. OnDisconnected(ClientDisconnect) follows when a connection was made. In
    // a room, the room is left first, so that the seat is not kept.
    void Disconnect();
    // A server of a fleet of room processes may send a room request on to the process that has the room:
    // with these transports the client follows (connects there and makes the request again), which the
    // game sees only as the request's answer. Without them, such a request is refused as not found.
    void SetRedirects(RedirectTransports transports);
    // A connection that breaks in a room (reset, unreachable, silent) is connected again and the seat
    // taken back, for at most this long on the clock, trying once a retry interval; 0 gives up at once.
    void SetRejoinWindow(double seconds, double retrySeconds = 1);
    // The clock of rejoins, in seconds: the game passes its engine clock; the steady clock by default.
    void SetClock(std::function<double()> now);
    ConnectionState State() const;
    const char* StateName() const;
    bool IsConnected() const;  // connected and accepted, in a lobby or a room or neither
    bool InLobby() const;
    bool InRoom() const;

    // ---- lobbies ----
    bool JoinLobby(const LobbyId& lobby = {});
    bool LeaveLobby();
    // The joined lobby's rooms, oldest first; empty outside a lobby.
    const std::vector<RoomInfo>& RoomList() const;

    // ---- rooms ----
    // An empty name lets the server choose one.
    bool CreateRoom(const std::string& name, const RoomOptions& options = {});
    bool JoinRoom(const std::string& name);
    bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options = {});
    bool LeaveRoom();
    // The room this client is in, or nothing.
    const Room* CurrentRoom() const;
    int LocalActor() const;  // 0 outside a room
    bool IsMasterClient() const;
    // Newcomers may join while the room is open. The room's open flag and properties are its master
    // client's to set: on any other device these are refused here (false) and nothing is sent.
    bool SetRoomOpen(bool open);
    bool SetRoomProperties(const Properties& properties);

    // ---- remote calls ----
    // Runs the call on the view's copies in the target group: All and AllBuffered run this device's copy at
    // once; the ...ViaServer groups come back from the server to every device in one common order;
    // buffered calls also reach players who enter later.
    bool Call(int viewId, const std::string& name, Target target, Arguments arguments = {});
    // A view receives the calls for its identifier; a call for a view not registered here is dropped with a
    // log line. Scene objects register fixed identifiers below 1000.
    void RegisterView(int viewId, CallHandler handler);
    void UnregisterView(int viewId);
    bool HasView(int viewId) const;

    // ---- networked objects ----
    void SetNetworkObjectHost(NetworkObjectHost* host);
    // Creates a networked object of ours on every device of the room; our own copy is made at once through
    // the host. Returns its identifier (actor x 1000 + n), or 0 when it cannot be made.
    int Instantiate(const std::string& prefab, const Vector3& position, const Quaternion& rotation,
                    int group = 0);
    // Removes one of our objects (or any, for the master client) on every device.
    bool Destroy(int viewId);
    const NetworkObject* FindNetworkObject(int viewId) const;

    // ---- synchronized scenes ----
    void SetSceneLoader(SceneLoader* loader);
    // With it on, a scene loaded through LoadScene in a room loads on every device of the room, and a
    // device entering the room loads the room's scene.
    void SetAutomaticallySyncScene(bool on);
    bool AutomaticallySyncScene() const;
    // Loads the scene here and, with automatic synchronisation on and in a room, on every device of the
    // room when this device is the master client (the room's scene is the master's to move; another device
    // only loads it here). Without a scene loader, only the room is told.
    void LoadScene(const std::string& name);

    // ---- listeners ----
    void AddListener(RoomListener* listener);
    void RemoveListener(RoomListener* listener);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// Transports: TCP to a tallyra-server, or the in-memory server of tests (sdk/room/InMemoryRoomServer.h).
TransportFactory TcpTransportTo(std::string host, int port);

}  // namespace sdk::room
