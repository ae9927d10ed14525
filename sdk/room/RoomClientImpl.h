#pragma once

// The room client's state, shared by its source files. Not part of the SDK's interface.

#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "sdk/room/RoomClient.h"

namespace sdk::room {

// What the transport reports, kept in order until the main thread takes it.
struct TransportEvent {
    enum class Kind { Opened, Failed, Received, Closed } kind = Kind::Opened;
    std::uint64_t connection = 0;
    std::vector<std::uint8_t> payload;
    std::string reason;
};

struct RoomClient::Impl : std::enable_shared_from_this<Impl> {
    Impl(engine::MainThreadQueue& queue, engine::Log& log, TransportFactory transports)
        : queue(queue), log(log), transports(std::move(transports)) {}

    engine::MainThreadQueue& queue;
    engine::Log& log;
    TransportFactory transports;

    // Filled from the transport's thread.
    std::mutex inboxMutex;
    std::deque<TransportEvent> inbox;
    bool pumpPosted = false;

    // Main thread only.
    // Where the next connection goes: `transports` until a redirect points elsewhere.
    TransportFactory current;
    RedirectTransports redirects;
    // The options of the last room request the game made, made again where a redirect sends it; the
    // request to make once the redirected connection is accepted; redirects followed for it so far.
    RoomOptions requestOptions;
    std::optional<net::room::ClientMessage> redirected;
    int redirectHops = 0;
    std::uint64_t connection = 0;  // events of older connections are dropped
    std::unique_ptr<Transport> transport;
    ConnectionState state = ConnectionState::Disconnected;
    bool welcomed = false;
    DisconnectCause goodbyeCause = DisconnectCause::None;
    std::string nickName;
    std::string gameVersion;
    std::optional<LobbyId> lobby;
    std::vector<RoomInfo> roomList;
    std::optional<Room> room;
    int localActor = 0;
    std::string roomScene;
    int sceneRequests = 0;  // our synchronized loads the server has not answered yet
    int nextObject = 1;
    std::map<int, NetworkObject> objects;
    std::unordered_map<int, CallHandler> views;
    bool autoSyncScene = false;
    std::string loadedScene;
    SceneLoader* sceneLoader = nullptr;
    NetworkObjectHost* host = nullptr;
    std::vector<RoomListener*> listeners;

    // Taking a seat back after a broken connection.
    std::function<double()> now;
    double rejoinWindow = 15;
    double rejoinRetry = 1;
    std::string rejoinToken;
    DisconnectCause rejoinCause = DisconnectCause::None;
    double rejoinUntil = 0;
    double nextAttempt = 0;

    // Requests (RoomClient.cpp)
    bool Refuse(const std::string& what, const std::string& why);
    bool CanRequest(const char* what, bool needRoom);
    void SendMessage(const net::room::ClientMessage& message);
    // A new connection whose events come to this client.
    void OpenTransport();
    void CloseTransport();
    void ResetSession();
    void LoadSceneHere(const std::string& name);
    // A room request the game makes: its redirects start again from none.
    void BeginRoomRequest(const RoomOptions& options);

    // Events (RoomClientEvents.cpp)
    void Deliver(TransportEvent event);
    void Pump();
    void Handle(TransportEvent& event);
    void Apply(net::room::ServerMessage& message);
    void EndConnection(DisconnectCause cause);
    // The seat is kept for us: connect again and take it back, or give up when the window is over.
    bool CanRejoin(DisconnectCause cause) const;
    void BeginRejoin(DisconnectCause cause);
    void RejoinTick();
    void PostRejoinTick();
    void AttemptFailed(const std::string& reason);
    void GiveUpRejoin();
    void Rejoined(net::room::msg::RoomEntered& entered);
    // The room is another process's: connect there and make the request again.
    void FollowRedirect(const net::room::msg::Redirect& redirect);
    // A room request failed: back to the lobby or the master, the game told.
    void RoomRequestFailed(net::room::MessageType operation, net::room::Refusal reason,
                           const std::string& text);
    void RunCall(const RemoteCall& call);
    // The room's player of that actor (an unnamed one when it is not listed).
    Player PlayerOf(int actor) const;
    void RemoveObject(int viewId);
    template <class F>
    void Tell(F&& call) {
        auto snapshot = listeners;
        for (RoomListener* listener : snapshot) {
            if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end()) {
                call(*listener);
            }
        }
    }
};

}  // namespace sdk::room
