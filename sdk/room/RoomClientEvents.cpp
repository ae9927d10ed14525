// The room client's incoming side: transport events, queued for the main thread, and the server's
// messages applied to the client's state and reported to the game.
#include <algorithm>

#include "sdk/room/RoomClientImpl.h"

namespace sdk::room {
namespace msg = net::room::msg;
namespace {

// Joins several lambdas into one callable by inheriting from each and exposing all their call
// operators, so overload resolution picks the lambda for a given argument type. Apply hands one to
// std::visit, with one lambda for each message type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lambda types cannot be written out, so this guide deduces them from the initializers in
// `Overloaded{...}`.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Translates the wire reason into the cause the game sees. The choice also decides what follows:
// of the causes returned here, CanRejoin accepts only ClientTimeout, so any other goodbye in a
// room ends the session.
DisconnectCause CauseOf(net::room::GoodbyeReason reason) {
    using net::room::GoodbyeReason;
    switch (reason) {
        case GoodbyeReason::ProtocolVersion:
            return DisconnectCause::ProtocolVersion;
        case GoodbyeReason::TimedOut:
            return DisconnectCause::ClientTimeout;
        case GoodbyeReason::TooFast:
            return DisconnectCause::TooFast;
        case GoodbyeReason::ServerFull:
            return DisconnectCause::ServerFull;
        case GoodbyeReason::BadHandshake:
        case GoodbyeReason::ProtocolError:
            return DisconnectCause::ProtocolError;
        case GoodbyeReason::ShuttingDown:
            return DisconnectCause::ClosedByServer;
    }
    // The switch has no default, so a reason value outside the listed ones ends up here and counts
    // as the server closing the connection.
    return DisconnectCause::ClosedByServer;
}

RoomInfo InfoOf(net::room::RoomListEntry& entry) {
    return {std::move(entry.name), entry.playerCount, entry.maxPlayers, entry.open,
            std::move(entry.properties)};
}

}  // namespace

// Queues the event and makes sure one Pump is on its way to the main thread. If three events
// arrive before the pump runs, the first posts it and the other two only join the inbox.
void RoomClient::Impl::Deliver(TransportEvent event) {
    bool post = false;
    {
        std::lock_guard lock(inboxMutex);
        inbox.push_back(std::move(event));
        // The flag is read and set under the inbox lock, so two deliveries cannot both decide to
        // post.
        post = !pumpPosted;
        pumpPosted = true;
    }
    if (post) {
        // The queued task holds only a weak pointer: a pump still waiting in the queue neither
        // keeps the client alive nor touches it after it is gone.
        std::weak_ptr<Impl> weak = shared_from_this();
        queue.Post([weak] {
            if (auto impl = weak.lock()) {
                impl->Pump();
            }
        });
    }
}

// Drains the inbox in order, one event at a time. The scene check comes before each event, so a
// message that starts a scene load holds back everything queued behind it.
void RoomClient::Impl::Pump() {
    for (;;) {
        if (sceneLoader && sceneLoader->IsSceneLoading()) {
            // Everything waits for the scene; look again between the next frames.
            std::weak_ptr<Impl> weak = shared_from_this();
            // pumpPosted stays true while waiting, so Deliver adds no second pump next to this
            // one.
            queue.Post([weak] {
                if (auto impl = weak.lock()) {
                    impl->Pump();
                }
            });
            return;
        }
        TransportEvent event;
        {
            std::lock_guard lock(inboxMutex);
            if (inbox.empty()) {
                // Cleared under the same lock as the empty check. Otherwise an event pushed
                // between the two would find the flag still set, post nothing and stay in the
                // inbox until a later event.
                pumpPosted = false;
                return;
            }
            // Taken out under the lock but handled after it is released: handlers call into the
            // game, and the transport's thread must be able to deliver meanwhile.
            event = std::move(inbox.front());
            inbox.pop_front();
        }
        // Compared at handling time, not on arrival, so events already queued are dropped too when
        // an earlier event in this loop has replaced the connection.
        if (event.connection == connection) {
            Handle(event);
        }
    }
}

// Opened starts the handshake, and the session proceeds only when Welcome reaches Apply. Failed
// and Closed mean just one more failed attempt while rejoining; otherwise they end the session or,
// for Closed, may start a rejoin.
void RoomClient::Impl::Handle(TransportEvent& event) {
    switch (event.kind) {
        case TransportEvent::Kind::Opened:
            SendMessage(msg::Hello{net::room::kProtocolVersion, gameVersion, nickName});
            // Redirects are announced only when there is a factory to follow them with;
            // FollowRedirect turns them down without one.
            if (redirects) {
                SendMessage(msg::FollowRedirects{});
                SendMessage(msg::BringSeats{});
            }
            break;
        case TransportEvent::Kind::Failed:
            if (state == ConnectionState::Rejoining) {
                AttemptFailed(event.reason);
                break;
            }
            log.Warning("Room service: cannot connect: " + event.reason);
            EndConnection(DisconnectCause::ConnectFailed);
            break;
        case TransportEvent::Kind::Closed: {
            // Any close during a rejoin is retried, whatever goodbye came before it; only the
            // window or a refused Rejoin ends the attempts.
            if (state == ConnectionState::Rejoining) {
                AttemptFailed(event.reason);
                break;
            }
            // Set by an earlier Goodbye message on this connection, and preferred over guessing
            // from the transport's text.
            DisconnectCause cause = goodbyeCause;
            // Without a goodbye, the transport's reason tells a server that closed the connection (its
            // process stopped) from one that went silent and from a connection that broke on the way.
            if (cause == DisconnectCause::None) {
                cause = event.reason.find("timed out") != std::string::npos ? DisconnectCause::ServerTimeout
                        : event.reason.find("closed by the server") != std::string::npos
                            ? DisconnectCause::ClosedByServer
                            : DisconnectCause::ConnectionLost;
            }
            log.Warning("Room service: connection closed: " + event.reason);
            if (CanRejoin(cause)) {
                BeginRejoin(cause);
            } else {
                EndConnection(cause);
            }
            break;
        }
        case TransportEvent::Kind::Received: {
            auto decoded = net::room::DecodeServerMessage(event.payload);
            if (!decoded.message) {
                // A message type this client does not know is skipped and the connection goes on.
                // A message that fails to decode in any other way ends it.
                if (decoded.error.kind == net::room::DecodeError::Kind::UnknownType) {
                    log.Warning("Room service: ignored a message: " + decoded.error.text);
                    break;
                }
                log.Error("Room service: bad message from the server: " + decoded.error.text);
                EndConnection(DisconnectCause::ProtocolError);
                break;
            }
            Apply(*decoded.message);
            break;
        }
    }
}

void RoomClient::Impl::EndConnection(DisconnectCause cause) {
    // Read before the session is reset, because it chooses the callback: a connection that was
    // never welcomed is reported as a failed connect, a welcomed one as a disconnect.
    bool wasConnected = welcomed;
    CloseTransport();
    ResetSession();
    if (wasConnected) {
        // Listeners are told last, when the session has already been reset.
        Tell([cause](RoomListener& l) { l.OnDisconnected(cause); });
    } else {
        Tell([cause](RoomListener& l) { l.OnConnectionFailed(cause); });
    }
}

// A broken or silent connection in a room, with a seat the server keeps; not one the server ended on
// purpose (it is stopping, or it let us go for what we sent).
bool RoomClient::Impl::CanRejoin(DisconnectCause cause) const {
    // ClientTimeout counts as broken although it comes from a goodbye: the server merely stopped
    // hearing from us.
    const bool broken = cause == DisconnectCause::ConnectionLost || cause == DisconnectCause::ServerTimeout ||
                        cause == DisconnectCause::ClientTimeout;
    // The room, the token and the InRoom state are all needed for the Rejoin request sent after
    // Welcome. A window of zero or less turns rejoining off.
    return broken && state == ConnectionState::InRoom && room && !rejoinToken.empty() && rejoinWindow > 0;
}

// The room, its players, objects and views stay as they are while the seat is taken back; only the
// connection is new.
void RoomClient::Impl::BeginRejoin(DisconnectCause cause) {
    CloseTransport();
    welcomed = false;
    // Cleared so that the goodbye of the old connection is not taken for the reason the next one
    // closes.
    goodbyeCause = DisconnectCause::None;
    state = ConnectionState::Rejoining;
    // Kept for GiveUpRejoin, which reports why the connection first broke rather than why the last
    // attempt failed.
    rejoinCause = cause;
    // With the default window of 15, a break at time 100 gives rejoinUntil 115. nextAttempt is
    // 100, so the first tick connects without waiting for the retry delay.
    rejoinUntil = now() + rejoinWindow;
    nextAttempt = now();
    log.Warning("Room service: taking back the seat in room " + room->name);
    Tell([this](RoomListener& l) { l.OnRejoining(rejoinWindow); });
    PostRejoinTick();
}

void RoomClient::Impl::PostRejoinTick() {
    std::weak_ptr<Impl> weak = shared_from_this();
    queue.Post([weak] {
        if (auto impl = weak.lock()) {
            impl->RejoinTick();
        }
    });
}

// Once between frames while rejoining: a new connection when the last attempt is over and its retry time has
// come, until the window closes.
void RoomClient::Impl::RejoinTick() {
    // Ends the chain of ticks: once the seat is back or the session is over, nothing is posted
    // again.
    if (state != ConnectionState::Rejoining) {
        return;
    }
    // Checked before connecting, so no attempt starts at or after the deadline, and one still
    // under way then is abandoned.
    if (now() >= rejoinUntil) {
        GiveUpRejoin();
        return;
    }
    // A transport that exists is an attempt still running; it must fail through AttemptFailed
    // before another starts.
    if (!transport && now() >= nextAttempt) {
        OpenTransport();
    }
    PostRejoinTick();
}

// Leaves the state at Rejoining and only schedules the next try; RejoinTick makes it. With the
// default retry of 1, a failure at time 103 allows a new connection from 104, as long as the
// window is still open.
void RoomClient::Impl::AttemptFailed(const std::string& reason) {
    log.Info("Room service: no seat back yet: " + reason);
    CloseTransport();
    welcomed = false;
    goodbyeCause = DisconnectCause::None;
    nextAttempt = now() + rejoinRetry;
}

// Reached when the window closes or when the server refuses the Rejoin, which makes further
// attempts pointless.
void RoomClient::Impl::GiveUpRejoin() {
    // Copied before ResetSession, so the report does not depend on what the reset clears.
    const DisconnectCause cause = rejoinCause;
    log.Warning("Room service: the seat could not be taken back");
    CloseTransport();
    ResetSession();
    Tell([cause](RoomListener& l) { l.OnDisconnected(cause); });
}

// Back in the room: what changed meanwhile is made good, players who left and their objects go, and the
// room delivers again what it kept (objects already here are not made twice).
void RoomClient::Impl::Rejoined(msg::RoomEntered& entered) {
    // The old list is compared with the new one below. With players 1, 2 and 3 before and 1 and 3
    // now, the objects of 2 are removed and 2 is reported as having left.
    std::vector<Player> before = room->players;
    room->open = entered.room.open;
    room->properties = std::move(entered.room.properties);
    room->players.clear();
    for (auto& player : entered.players) {
        room->players.push_back({player.actor, std::move(player.name)});
    }
    room->master = entered.master;
    localActor = entered.actor;
    roomScene = entered.scene;
    // The token that came with this entry replaces the one just used, ready for the next break.
    rejoinToken = entered.rejoinToken;
    state = ConnectionState::InRoom;
    log.Info("Room service: took back the seat in room " + room->name);
    auto present = [&](int actor) {
        return std::any_of(room->players.begin(), room->players.end(),
                           [&](const Player& p) { return p.actor == actor; });
    };
    // Ids are collected first because RemoveObject erases from the map being walked.
    std::vector<int> gone;
    for (const auto& [id, object] : objects) {
        if (!present(object.owner)) {
            gone.push_back(id);
        }
    }
    for (int id : gone) {
        RemoveObject(id);
    }
    Tell([](RoomListener& l) { l.OnRejoinedRoom(); });
    if (autoSyncScene && !roomScene.empty() && roomScene != loadedScene) {
        LoadSceneHere(roomScene);
    }
    for (const Player& player : before) {
        if (!present(player.actor)) {
            Tell([&](RoomListener& l) { l.OnPlayerLeftRoom(player); });
        }
    }
}

// Reads the room without checking it, so callers must make sure there is one.
Player RoomClient::Impl::PlayerOf(int actor) const {
    auto it = std::find_if(room->players.begin(), room->players.end(),
                           [&](const Player& p) { return p.actor == actor; });
    return it != room->players.end() ? *it : Player{actor, {}};
}

// Looks up the handler registered for the view. A call can arrive after its object was removed
// here, so a missing view is logged and dropped, not treated as an error.
void RoomClient::Impl::RunCall(const RemoteCall& call) {
    auto it = views.find(call.viewId);
    if (it == views.end()) {
        log.Warning("Room service: call " + call.name + " for view " + std::to_string(call.viewId) +
                    " dropped: no such object here");
        return;
    }
    // The handler may unregister its own view; hold it for the call.
    CallHandler handler = it->second;
    handler(call);
}

// An unknown id is ignored, so removal can be repeated: if a player's leaving already removed an
// object and ObjectsRemoved names it again, the host is not told twice.
void RoomClient::Impl::RemoveObject(int viewId) {
    if (objects.erase(viewId) == 0) {
        return;
    }
    // Later calls for this view find no handler and are dropped by RunCall.
    views.erase(viewId);
    if (host) {
        host->RemoveNetworkObject(viewId);
    }
}

void RoomClient::Impl::RoomRequestFailed(net::room::MessageType operation, net::room::Refusal reason,
                                         const std::string& text) {
    // Set before the listeners are told, so a callback already sees the state the client has
    // fallen back to.
    state = lobby ? ConnectionState::InLobby : ConnectionState::ConnectedToMaster;
    if (operation == net::room::MessageType::CreateRoom) {
        Tell([&](RoomListener& l) { l.OnCreateRoomFailed(reason, text); });
    } else {
        // JoinOrCreateRoom failures are reported here as well; only a plain create has its own
        // callback.
        Tell([&](RoomListener& l) { l.OnJoinRoomFailed(reason, text); });
    }
}

namespace {

// Redirects followed for one request at most: processes whose views of the fleet disagree for a moment
// may send a request back and forth.
constexpr int kMaxRedirectHops = 3;

// "HOST:PORT" (an IPv6 host in brackets) into its parts; false when it is not such an address.
bool SplitAddress(const std::string& address, std::string& host, int& port) {
    // The last colon is the separator, because a bracketed IPv6 host contains colons of its own.
    const auto colon = address.rfind(':');
    // Rejects a missing colon, an empty host and an empty port. The colon and what follows may
    // take at most 6 characters, so a port has at most five digits and the sum below cannot exceed
    // 99999.
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size() ||
        address.size() - colon > 6) {
        return false;
    }
    port = 0;
    for (std::size_t i = colon + 1; i < address.size(); ++i) {
        if (address[i] < '0' || address[i] > '9') {
            return false;
        }
        port = port * 10 + (address[i] - '0');
    }
    host = address.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    // Five digits can still be too large, as in 70000, and port 0 is no destination, so the range
    // is checked at the end. Both outputs may have been written even when this returns false.
    return port > 0 && port <= 65535 && !host.empty();
}

}  // namespace

// Replaces the connection while the state stays JoiningRoom. The request is parked in `redirected`
// until the new server's Welcome, so the game sees one continuous join and no second
// OnConnectedToMaster.
void RoomClient::Impl::FollowRedirect(const msg::Redirect& redirect) {
    using net::room::MessageType;
    using net::room::Refusal;
    // A redirect that comes when no room request is pending is ignored.
    if (state != ConnectionState::JoiningRoom) {
        return;
    }
    std::string host;
    int port = 0;
    // With redirectHops at 0, 1 or 2 the redirect is followed; at 3 the request fails instead. The
    // present connection is kept in that case.
    if (!redirects || !SplitAddress(redirect.address, host, port) || redirectHops >= kMaxRedirectHops) {
        log.Warning("Room service: not following a redirect to " + redirect.address);
        RoomRequestFailed(redirect.operation, Refusal::NotFound, "the room could not be reached");
        return;
    }
    ++redirectHops;
    log.Info("Room service: room " + redirect.room + " is at " + redirect.address);
    // The seat held there for this client, if the fleet holds one, is taken with the request.
    if (redirect.operation == MessageType::JoinRoom) {
        redirected = msg::JoinRoom{redirect.room, redirect.seat};
    } else {
        // The redirect does not carry the room options, so those kept from the game's request are
        // used again.
        redirected = msg::JoinOrCreateRoom{redirect.room, requestOptions, redirect.seat};
    }
    // The new connection is the client's from now on: its lobby and room list were the old one's.
    CloseTransport();
    welcomed = false;
    goodbyeCause = DisconnectCause::None;
    lobby.reset();
    roomList.clear();
    // The factory, host and port are captured by value, because `current` outlives this call and
    // is used for later connections too.
    current = [redirects = redirects, host, port] { return redirects(host, port); };
    OpenTransport();
}

void RoomClient::Impl::Apply(net::room::ServerMessage& message) {
    using net::room::MessageType;
    // There is no catch-all lambda, so a message type added to the variant fails to compile until
    // it is handled here. The message is taken by non-const reference, which lets handlers move
    // strings and properties out of it.
    std::visit(Overloaded{
                   [&](msg::Welcome&) {
                       welcomed = true;
                       // A welcome has three meanings: carry on a redirected room request, take a
                       // seat back, or a fresh connection. Only the last is reported to the game.
                       if (redirected) {
                           SendMessage(*redirected);
                           // Cleared once sent, so a later welcome does not repeat the request.
                           redirected.reset();
                           return;
                       }
                       if (state == ConnectionState::Rejoining) {
                           SendMessage(msg::Rejoin{room->name, localActor, rejoinToken});
                           return;
                       }
                       state = ConnectionState::ConnectedToMaster;
                       log.Info("Room service: connected");
                       Tell([](RoomListener& l) { l.OnConnectedToMaster(); });
                   },
                   [&](msg::Goodbye& m) {
                       // Only recorded here; the session ends when the transport's Closed event
                       // arrives and Handle reads the cause.
                       goodbyeCause = CauseOf(m.reason);
                       log.Warning("Room service: the server ends the connection: " + m.text);
                   },
                   [&](msg::Refused& m) {
                       log.Warning("Room service: refused: " + m.text);
                       auto back = [&] {
                           state = lobby ? ConnectionState::InLobby : ConnectionState::ConnectedToMaster;
                       };
                       // While rejoining, only the refusal of the Rejoin itself matters. Others
                       // must not move the state out of Rejoining, which would stop the ticks.
                       if (state == ConnectionState::Rejoining) {
                           if (m.operation == MessageType::Rejoin) {
                               GiveUpRejoin();
                           }
                           return;
                       }
                       switch (m.operation) {
                           case MessageType::CreateRoom:
                           case MessageType::JoinRoom:
                           case MessageType::JoinOrCreateRoom:
                               RoomRequestFailed(m.operation, m.reason, m.text);
                               break;
                           case MessageType::JoinLobby:
                               back();
                               break;
                           case MessageType::LoadScene:
                               // The master changed on the way: this load will not be answered.
                               sceneRequests = std::max(0, sceneRequests - 1);
                               break;
                           default:
                               break;
                       }
                   },
                   [&](msg::LobbyJoined& m) {
                       lobby = m.lobby;
                       roomList.clear();
                       state = ConnectionState::InLobby;
                       Tell([](RoomListener& l) { l.OnJoinedLobby(); });
                   },
                   [&](msg::LobbyLeft&) {
                       lobby.reset();
                       roomList.clear();
                       // The client may already have moved on, for example to joining a room, and
                       // that state must not be overwritten.
                       if (state == ConnectionState::InLobby) {
                           state = ConnectionState::ConnectedToMaster;
                       }
                       Tell([](RoomListener& l) { l.OnLeftLobby(); });
                   },
                   [&](msg::RoomList& m) {
                       // An update still on its way when the lobby was left is dropped.
                       if (!lobby) {
                           return;
                       }
                       // Without a reset the entries are changes to the list: with A and B known,
                       // an update removing A and adding C leaves B and C. Listeners get the whole
                       // resulting list, not the changes.
                       if (m.reset) {
                           roomList.clear();
                       }
                       for (auto& entry : m.entries) {
                           auto it =
                               std::find_if(roomList.begin(), roomList.end(),
                                            [&](const RoomInfo& info) { return info.name == entry.name; });
                           if (entry.removed) {
                               if (it != roomList.end()) {
                                   roomList.erase(it);
                               }
                           } else if (it != roomList.end()) {
                               *it = InfoOf(entry);
                           } else {
                               roomList.push_back(InfoOf(entry));
                           }
                       }
                       Tell([&](RoomListener& l) { l.OnRoomListUpdate(roomList); });
                   },
                   [&](msg::RoomEntered& m) {
                       // The same message answers a normal entry and a rejoin. A rejoin must keep
                       // the existing objects and views, so it does not go through the fresh setup
                       // below.
                       if (state == ConnectionState::Rejoining && room) {
                           Rejoined(m);
                           return;
                       }
                       rejoinToken = m.rejoinToken;
                       Room entered;
                       entered.name = m.room.name;
                       entered.maxPlayers = m.room.maxPlayers;
                       entered.open = m.room.open;
                       entered.listed = m.room.listed;
                       entered.properties = std::move(m.room.properties);
                       entered.listedProperties = std::move(m.room.listedProperties);
                       for (auto& player : m.players) {
                           entered.players.push_back({player.actor, std::move(player.name)});
                       }
                       entered.master = m.master;
                       room = std::move(entered);
                       localActor = m.actor;
                       roomScene = m.scene;
                       // Scene requests, object numbering and objects belong to one stay in a room
                       // and start afresh with this one.
                       sceneRequests = 0;
                       nextObject = 1;
                       objects.clear();
                       lobby.reset();
                       roomList.clear();
                       state = ConnectionState::InRoom;
                       log.Info("Room service: entered room " + room->name + " as actor " +
                                std::to_string(localActor));
                       if (m.created) {
                           Tell([](RoomListener& l) { l.OnCreatedRoom(); });
                       }
                       // A callback may leave the room or disconnect, so the state is checked
                       // again before a scene is loaded.
                       Tell([](RoomListener& l) { l.OnJoinedRoom(); });
                       // A newcomer follows the room to its scene; what the room buffered waits for it.
                       if (autoSyncScene && state == ConnectionState::InRoom && !roomScene.empty() &&
                           roomScene != loadedScene) {
                           LoadSceneHere(roomScene);
                       }
                   },
                   [&](msg::RoomLeft&) {
                       std::vector<int> ids;
                       for (const auto& [id, object] : objects) {
                           ids.push_back(id);
                       }
                       // Objects go before the room does, so the host has removed them by the time
                       // the game hears OnLeftRoom.
                       for (int id : ids) {
                           RemoveObject(id);
                       }
                       room.reset();
                       localActor = 0;
                       roomScene.clear();
                       sceneRequests = 0;
                       state = ConnectionState::ConnectedToMaster;
                       Tell([](RoomListener& l) { l.OnLeftRoom(); });
                       Tell([](RoomListener& l) { l.OnConnectedToMaster(); });
                   },
                   [&](msg::PlayerEntered& m) {
                       if (!room) {
                           return;
                       }
                       Player player{m.player.actor, std::move(m.player.name)};
                       room->players.push_back(player);
                       Tell([&](RoomListener& l) { l.OnPlayerEnteredRoom(player); });
                   },
                   [&](msg::PlayerLeft& m) {
                       if (!room) {
                           return;
                       }
                       auto it = std::find_if(room->players.begin(), room->players.end(),
                                              [&](const Player& p) { return p.actor == m.actor; });
                       // Copied before the entry is erased, so listeners still get the name; a
                       // player who is not listed is reported by actor number alone.
                       Player gone = it != room->players.end() ? *it : Player{m.actor, {}};
                       if (it != room->players.end()) {
                           room->players.erase(it);
                       }
                       std::vector<int> ids;
                       for (const auto& [id, object] : objects) {
                           if (object.owner == m.actor) {
                               ids.push_back(id);
                           }
                       }
                       for (int id : ids) {
                           RemoveObject(id);
                       }
                       bool masterChanged = room->master != m.master;
                       room->master = m.master;
                       Tell([&](RoomListener& l) { l.OnPlayerLeftRoom(gone); });
                       // The room is tested again because a listener told of the departure may
                       // have ended the session.
                       if (masterChanged && room) {
                           auto master = std::find_if(room->players.begin(), room->players.end(),
                                                      [&](const Player& p) { return p.actor == m.master; });
                           Player newMaster = master != room->players.end() ? *master : Player{m.master, {}};
                           Tell([&](RoomListener& l) { l.OnMasterClientSwitched(newMaster); });
                       }
                   },
                   [&](msg::RoomChanged& m) {
                       if (!room) {
                           return;
                       }
                       room->open = m.open;
                       room->properties = std::move(m.properties);
                       Tell([](RoomListener& l) { l.OnRoomPropertiesUpdate(); });
                   },
                   [&](msg::CallEvent& m) {
                       if (state != ConnectionState::InRoom) {
                           return;
                       }
                       RunCall({m.viewId, std::move(m.name), std::move(m.arguments), m.sender});
                   },
                   [&](msg::ObjectCreated& m) {
                       // Also drops creations that arrive during a rejoin before the seat is back;
                       // Rejoined sets InRoom first, and the room's repeated deliveries then pass.
                       if (state != ConnectionState::InRoom) {
                           return;
                       }
                       // Delivered again after a rejoin: the object is here already.
                       if (objects.contains(m.viewId)) {
                           return;
                       }
                       NetworkObject object{m.viewId,   m.owner,    std::move(m.prefab),  m.group,
                                            m.position, m.rotation, m.owner == localActor};
                       // Recorded even when there is no host, so the object's owner is known for
                       // later removal and a repeated delivery is recognised.
                       objects[object.viewId] = object;
                       if (host) {
                           host->CreateNetworkObject(object);
                       } else {
                           log.Warning("Room service: no object host; " + object.prefab + " " +
                                       std::to_string(object.viewId) + " not made here");
                       }
                   },
                   [&](msg::ObjectsRemoved& m) {
                       for (int id : m.viewIds) {
                           RemoveObject(id);
                       }
                   },
                   [&](msg::SceneChanged& m) {
                       // Recorded even when nothing is loaded, so roomScene follows the server's
                       // order.
                       roomScene = m.name;
                       // Our own load coming back only settles the count. Say we asked for B and
                       // another client's A arrives first: the count is 1, so A is recorded but
                       // not loaded; then B arrives and the count returns to 0.
                       if (m.by == localActor) {
                           sceneRequests = std::max(0, sceneRequests - 1);
                           return;
                       }
                       // The server took this load before one of ours that is still on its way: ours wins.
                       if (sceneRequests > 0) {
                           return;
                       }
                       if (autoSyncScene && m.name != loadedScene) {
                           LoadSceneHere(m.name);
                       }
                   },
                   [&](msg::Pong&) {},
                   [&](msg::PlayerAway& m) {
                       if (!room) {
                           return;
                       }
                       // The player stays in the list and keeps their objects while away; only
                       // PlayerLeft removes them.
                       Player away = PlayerOf(m.actor);
                       Tell([&](RoomListener& l) { l.OnPlayerAway(away, m.secondsLeft); });
                   },
                   [&](msg::Redirect& m) { FollowRedirect(m); },
                   [&](msg::PlayerBack& m) {
                       if (!room) {
                           return;
                       }
                       Player back = PlayerOf(m.actor);
                       Tell([&](RoomListener& l) { l.OnPlayerBack(back); });
                   },
               },
               message);
}

}  // namespace sdk::room
