/*
 * Turns what happens on connections into changes to peers, lobbies and rooms, and sends the
 * answers through the outbox. Received finds the peer, charges it for the message, decodes the
 * payload and has Dispatch pick the handler; Tick lets silent peers go. The entry points that are
 * given a time store it in the shared `now`, which sending, logging and the ping answer read.
 * Changes to listed rooms aren't sent as they happen: MarkDirty notes the room's name, and
 * UpdateLobbies later tells the lobby's members. Refuse and LetGo can destroy the peer they are
 * given, so a caller must not use it afterwards.
 */
#include "net/room/RoomCore.h"

#include <algorithm>

#include "net/room/LogText.h"
#include "net/room/RoomCoreImpl.h"

namespace net::room {
namespace {

// Joins several lambdas into one visitor for std::visit. A message type added to the variant
// without a lambda in Dispatch then fails to compile.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// How much of a line's own text (a refusal with the room name it quotes) the log keeps.
constexpr std::size_t kLogLineTextBytes = 300;

// Room-list parts stay well under the frame limit; an entry is bounded by its name and listed properties.
constexpr std::size_t kListPartBytes = std::size_t{32} * 1024;
// A lobby update bigger than this (many rooms changed at once) goes as a new list, a part at a time as
// each member reads, rather than all at once into every member's send queue.
constexpr std::size_t kListUpdateBytes = std::size_t{64} * 1024;

}  // namespace

// Estimates the encoded size without encoding: 5 bytes cover the longest MessagePack string
// header, and also a 32-bit integer with its type byte. The key "map" with an integer counts 3 + 5
// + 5 = 13; with a list of three integers it counts 8 + 3 * 5 + 5 = 28.
std::size_t PropertyBytes(const Properties& properties) {
    std::size_t bytes = 0;
    for (const auto& [key, value] : properties) {
        bytes += key.size() + 5;
        if (const auto* text = std::get_if<std::string>(&value)) {
            bytes += text->size() + 5;
        } else if (const auto* numbers = std::get_if<std::vector<std::int32_t>>(&value)) {
            bytes += numbers->size() * 5 + 5;
        } else {
            bytes += 5;
        }
    }
    return bytes;
}

// ---- connection ----

void RoomCore::Impl::Log(const Peer& peer, std::string_view kind, std::string_view what) {
    if (!log) {
        return;
    }
    auto decision = logLimiter.Check(peer.host, kind, now);
    // The limiter's notes are written even when this line itself is held back, and come before it
    // when it is not.
    LogHeldBack(decision.notes);
    if (decision.write) {
        // `kind` is written as it is, without ForLog, so callers must pass fixed text here and put
        // whatever came from a client into `what`.
        log("peer " + ForLog(peer.address) + " " + std::string(kind) + ForLog(what, kLogLineTextBytes));
    }
}

// Calls `log` without testing it, so the caller must have made sure there is one.
void RoomCore::Impl::LogHeldBack(const std::vector<std::string>& notes) {
    for (const auto& note : notes) {
        log(note);
    }
}

// For a message to one peer. A message to many is better encoded once and given to Deliver for
// each, as UpdateLobbies does.
void RoomCore::Impl::Send(Peer& peer, const ServerMessage& message) {
    Deliver(peer, Encode(message));
}

void RoomCore::Impl::Deliver(Peer& peer, const Frame& frame) {
    // The ping handler reads this time to decide whether a Pong is needed, so whatever is sent to
    // a peer should pass through here.
    peer.lastSent = now;
    out.Send(peer.id, frame);
}

// Answers a request with a refusal. With the reason Invalid this may end the connection and
// destroy `peer`; with the other reasons the peer stays.
void RoomCore::Impl::Refuse(Peer& peer, MessageType operation, Refusal reason, const std::string& text) {
    Log(peer, "refused", " (message type " + std::to_string(static_cast<int>(operation)) + "): " + text);
    Send(peer, msg::Refused{operation, reason, text});
    // The test of the reason comes first, so that only Invalid raises the count. With maxRefusals
    // at 10, the tenth such refusal is still just answered and the eleventh is followed by the
    // goodbye.
    if (reason == Refusal::Invalid && ++peer.refusals > options.maxRefusals) {
        LetGo(peer, GoodbyeReason::ProtocolError,
              "more than " + std::to_string(options.maxRefusals) + " refused messages");
    }
}

// Ends a connection from the server's side: the goodbye is queued first, then the peer is taken
// out of everything, and the connection is closed last.
void RoomCore::Impl::LetGo(Peer& peer, GoodbyeReason reason, const std::string& why) {
    Log(peer, "let go", ": " + why);
    Send(peer, msg::Goodbye{reason, why});
    // Copied because Forget destroys the peer, and Close still needs the id.
    PeerId id = peer.id;
    // A silent connection is taken for a broken one; every other reason ends the player's part.
    Forget(peer, reason == GoodbyeReason::TimedOut);
    // Should a disconnect be reported for this id later, Disconnected finds no peer and does
    // nothing.
    out.Close(id);
}

// Takes the peer out of its room and lobby and destroys it. Its seat is kept only if the caller
// allows it and the seatKept option is above zero; otherwise it leaves the room for good.
void RoomCore::Impl::Forget(Peer& peer, bool keepSeat) {
    if (peer.room && keepSeat && options.seatKept.count() > 0) {
        KeepSeat(peer);
    } else if (peer.room) {
        LeaveRoom(peer, false);
    }
    if (peer.lobby) {
        // The lobby holds a plain pointer to the peer, so this must come before the peer is
        // erased. Nothing is sent, as the connection is ending.
        LeaveLobby(peer, false);
    }
    // A seat asked for it is given back when the answer comes; a name's answer is of no use any more.
    if (auto request = fleetRequests.find(peer.fleetRequest);
        request != fleetRequests.end() && !request->second.seat) {
        fleetRequests.erase(request);
    }
    // The list holds plain pointers too, and the position is stored in the peer, so this has to
    // come before the next line, which destroys it.
    byLastHeard.erase(peer.heardPosition);
    peers.erase(peer.id);
}

// A token bucket: time adds tokens up to burstMessages, and each message costs one. At 20 messages
// a second, a peer with 0.5 tokens has 2.5 after 0.1 seconds, and 1.5 once it has paid.
bool RoomCore::Impl::TakeToken(Peer& peer, Clock::time_point now) {
    double elapsed = std::chrono::duration<double>(now - peer.refilledAt).count();
    // A time that has not moved on adds nothing and leaves refilledAt alone, so tokens are never
    // taken away by the clock.
    if (elapsed > 0) {
        peer.tokens = std::min(options.burstMessages, peer.tokens + elapsed * options.messagesPerSecond);
        peer.refilledAt = now;
    }
    if (peer.tokens < 1) {
        return false;
    }
    peer.tokens -= 1;
    return true;
}

void RoomCore::Impl::OnHello(Peer& peer, msg::Hello& hello) {
    if (peer.welcomed) {
        Refuse(peer, MessageType::Hello, Refusal::Invalid, "a second hello");
        return;
    }
    // Versions must match exactly; an older client is let go just as a newer one is.
    if (hello.protocolVersion != kProtocolVersion) {
        LetGo(peer, GoodbyeReason::ProtocolVersion,
              "protocol version " + std::to_string(hello.protocolVersion) + ", this server speaks " +
                  std::to_string(kProtocolVersion));
        return;
    }
    // From here on Received lets messages other than Hello through to Dispatch.
    peer.welcomed = true;
    // The game version becomes part of the lobby and room keys, which is what keeps clients of
    // different game versions apart.
    peer.version = std::move(hello.gameVersion);
    peer.name = std::move(hello.playerName);
    Send(peer, msg::Welcome{});
}

// Hands the message to its handler, which may move strings and options out of it. A handler may
// also destroy the peer, so the lambdas do nothing with it after the call.
void RoomCore::Impl::Dispatch(Peer& peer, ClientMessage& message) {
    // Sends the refusal itself and returns true when the peer has no room, so a caller just stops.
    // NotAllowed doesn't count toward maxRefusals, so a message that crosses with leaving a room
    // costs the client nothing.
    auto notInRoom = [&](MessageType operation) {
        if (peer.room) {
            return false;
        }
        Refuse(peer, operation, Refusal::NotAllowed, "not in a room");
        return true;
    };
    std::visit(Overloaded{
                   [&](msg::Hello& m) { OnHello(peer, m); },
                   [&](msg::JoinLobby& m) { JoinLobby(peer, m.lobby); },
                   [&](msg::LeaveLobby&) {
                       if (peer.lobby) {
                           LeaveLobby(peer, true);
                       } else {
                           Refuse(peer, MessageType::LeaveLobby, Refusal::NotAllowed, "not in a lobby");
                       }
                   },
                   [&](msg::CreateRoom& m) {
                       if (!Waiting(peer, MessageType::CreateRoom)) {
                           CreateRoom(peer, std::move(m.name), std::move(m.options), MessageType::CreateRoom);
                       }
                   },
                   [&](msg::JoinRoom& m) {
                       if (!Waiting(peer, MessageType::JoinRoom)) {
                           JoinRoom(peer, m.name, MessageType::JoinRoom, m.seat);
                       }
                   },
                   [&](msg::JoinOrCreateRoom& m) {
                       if (!Waiting(peer, MessageType::JoinOrCreateRoom)) {
                           JoinOrCreateRoom(peer, std::move(m.name), std::move(m.options), m.seat);
                       }
                   },
                   [&](msg::FollowRedirects&) { peer.followsRedirects = true; },
                   [&](msg::BringSeats&) { peer.bringsSeats = true; },
                   [&](msg::LeaveRoom&) {
                       if (!notInRoom(MessageType::LeaveRoom)) {
                           LeaveRoom(peer, true);
                       }
                   },
                   [&](msg::SetRoomOpen& m) {
                       if (!notInRoom(MessageType::SetRoomOpen)) {
                           SetOpen(peer, m.open);
                       }
                   },
                   [&](msg::SetRoomProperties& m) {
                       if (!notInRoom(MessageType::SetRoomProperties)) {
                           SetProperties(peer, m.properties);
                       }
                   },
                   [&](msg::Call& m) {
                       if (!notInRoom(MessageType::Call)) {
                           OnCall(peer, m);
                       }
                   },
                   [&](msg::Instantiate& m) {
                       if (!notInRoom(MessageType::Instantiate)) {
                           OnInstantiate(peer, m);
                       }
                   },
                   [&](msg::Destroy& m) {
                       if (!notInRoom(MessageType::Destroy)) {
                           OnDestroy(peer, m);
                       }
                   },
                   [&](msg::LoadScene& m) {
                       if (!notInRoom(MessageType::LoadScene)) {
                           OnLoadScene(peer, m);
                       }
                   },
                   [&](msg::Rejoin& m) { OnRejoin(peer, m); },
                   [&](msg::Ping& m) {
                       // Whatever the server sent lately already told the client it is there.
                       if (now - peer.lastSent >= options.pongAfterQuiet) {
                           // A client may thus get no Pong for a ping and has to take other
                           // messages as a sign of life as well.
                           Send(peer, msg::Pong{m.token});
                       }
                   },
               },
               message);
}

void RoomCore::Impl::AfterMessage(Clock::time_point now) {
    // An interval of zero sends updates after each message. Otherwise changes gather until the
    // interval has passed, and a room changed several times meanwhile goes out once, in its latest
    // state.
    if (options.lobbyUpdateInterval.count() == 0 || now - lastLobbyUpdate >= options.lobbyUpdateInterval) {
        UpdateLobbies();
        lastLobbyUpdate = now;
    }
}

// ---- lobbies ----

Lobby& RoomCore::Impl::GetLobby(const std::string& version, const LobbyId& id) {
    // The length in front shows where the version ends, whatever characters it holds. Version
    // "1.2", type 0 and name "abc" give "3:1.20:abc", while version "1.20" would start with "4:".
    std::string key = std::to_string(version.size()) + ":" + version +
                      std::to_string(static_cast<int>(id.type)) + ":" + id.name;
    auto& slot = lobbies[key];
    if (!slot) {
        // Allocated on its own so that its address stays put: peers, rooms and dirtyLobbies hold
        // plain pointers to it.
        slot = std::make_unique<Lobby>();
        slot->key = key;
        slot->version = version;
        slot->id = id;
    }
    return *slot;
}

void RoomCore::Impl::JoinLobby(Peer& peer, const LobbyId& id) {
    if (peer.room) {
        Refuse(peer, MessageType::JoinLobby, Refusal::NotAllowed, "in a room");
        return;
    }
    Lobby& lobby = GetLobby(peer.version, id);
    // Joining the lobby one is already in must not leave it first: with no other member and no
    // rooms it would be deleted, and `lobby` would refer to nothing. The client just gets the
    // confirmation and a fresh list.
    if (peer.lobby && peer.lobby != &lobby) {
        LeaveLobby(peer, false);
    }
    lobby.members.insert(&peer);
    peer.lobby = &lobby;
    Send(peer, msg::LobbyJoined{id});
    SendSnapshot(peer);
}

// The peer must be in a lobby. `tell` is false when the peer is moving to another lobby or its
// connection is ending.
void RoomCore::Impl::LeaveLobby(Peer& peer, bool tell) {
    Lobby& lobby = *peer.lobby;
    lobby.members.erase(&peer);
    peer.lobby = nullptr;
    // Stops a list that was still being sent in parts.
    peer.listFrom = 0;
    if (tell) {
        Send(peer, msg::LobbyLeft{});
    }
    // Comes last because it may destroy `lobby`.
    MaybeDeleteLobby(lobby);
}

void RoomCore::Impl::MaybeDeleteLobby(Lobby& lobby) {
    // A lobby without members stays as long as it has rooms, since those point to it.
    if (lobby.members.empty() && lobby.rooms == 0) {
        dirtyLobbies.erase(&lobby);
        lobbies.erase(lobby.key);
    }
}

void RoomCore::Impl::MarkDirty(Room& room) {
    if (room.owner.empty()) {
        ++ownChanges;
    }
    Lobby& lobby = *room.lobby;
    // With no members there is nobody to tell, and whoever joins later gets the whole list from
    // SendSnapshot.
    if (!room.state.listed || lobby.members.empty()) {
        return;
    }
    // The name is kept, not the room, because the room may be gone by the time the update is
    // built.
    lobby.dirty.insert(room.state.name);
    dirtyLobbies.insert(&lobby);
}

RoomListEntry RoomCore::Impl::EntryOf(const Room& room) const {
    RoomListEntry entry;
    entry.name = room.state.name;
    entry.playerCount = Seated(room);
    entry.maxPlayers = room.state.maxPlayers;
    entry.open = room.state.open;
    if (!room.owner.empty()) {
        entry.properties = room.state.properties;  // another process's room carries the listed ones only
    }
    for (const auto& key : room.state.listedProperties) {
        // A listed key that has no property at the moment is left out of the entry.
        if (auto it = room.state.properties.find(key); it != room.state.properties.end()) {
            entry.properties.emplace(it->first, it->second);
        }
    }
    return entry;
}

namespace {

// Near enough to bound a list part.
std::size_t EntryBytes(const RoomListEntry& entry) {
    // A room "arena" with the one integer property "map" counts 5 + 13 + 24 = 42.
    return entry.name.size() + PropertyBytes(entry.properties) + 24;
}

// Cuts an update into frames of bounded size.
std::vector<Frame> ListFrames(std::vector<RoomListEntry> entries) {
    std::vector<Frame> frames;
    msg::RoomList part{false, {}};
    std::size_t bytes = 0;
    for (auto& entry : entries) {
        std::size_t size = EntryBytes(entry);
        // A part is closed only when it holds something, so an entry larger than the limit goes
        // alone instead of causing an empty frame. Entries of 20000, 10000 and 5000 bytes make two
        // parts, as 35000 is above 32768.
        if (!part.entries.empty() && bytes + size > kListPartBytes) {
            frames.push_back(Encode(ServerMessage{std::move(part)}));
            part = msg::RoomList{false, {}};
            bytes = 0;
        }
        part.entries.push_back(std::move(entry));
        bytes += size;
    }
    if (!part.entries.empty()) {
        frames.push_back(Encode(ServerMessage{std::move(part)}));
    }
    return frames;
}

}  // namespace

// The list goes a part at a time, the next when the peer has read the last, so a lobby of any size never
// fills its send queue. Rooms made meanwhile come in a later part (their order is higher), rooms that go
// meanwhile are left out, and changes to rooms already sent come as updates: the list the client ends up
// with is the lobby's.
void RoomCore::Impl::SendSnapshot(Peer& peer) {
    // Also starts over a list that is still on its way, as UpdateLobbies does for a large change.
    peer.listFrom = 0;
    SendListPart(peer, true);
}

void RoomCore::Impl::SendListPart(Peer& peer, bool reset) {
    Lobby& lobby = *peer.lobby;
    msg::RoomList part{reset, {}};
    std::size_t bytes = 0;
    // lower_bound and not find, because the room the next part was to start with may have left the
    // list since.
    auto it = lobby.listed.lower_bound(peer.listFrom);
    for (; it != lobby.listed.end(); ++it) {
        RoomListEntry entry = EntryOf(*it->second);
        std::size_t size = EntryBytes(entry);
        if (!part.entries.empty() && bytes + size > kListPartBytes) {
            break;
        }
        part.entries.push_back(std::move(entry));
        bytes += size;
    }
    // Remembers the first room that did not fit; 0 means that no further part is due.
    peer.listFrom = it == lobby.listed.end() ? 0 : it->first;
    // Sent even with no entries: for an empty lobby, the reset is what clears the list the client
    // had before.
    Send(peer, part);
    if (peer.listFrom != 0) {
        // Asks for the call to Drained, which sends the next part.
        out.NotifyWhenDrained(peer.id);
    }
}

void RoomCore::Impl::UpdateLobbies() {
    if (dirtyLobbies.empty()) {
        return;
    }
    // Takes the whole set at once and leaves an empty one for changes to come.
    auto lobbiesToUpdate = std::move(dirtyLobbies);
    dirtyLobbies.clear();
    for (Lobby* lobby : lobbiesToUpdate) {
        std::vector<RoomListEntry> entries;
        for (const auto& name : lobby->dirty) {
            Room* room = FindAnyRoom(RoomKey(lobby->version, name));
            // Room names are unique within a game version, not a lobby, so the name may by now
            // belong to a room in another lobby. For this lobby that counts as removed, as does a
            // room that is gone or no longer listed.
            if (room != nullptr && room->lobby == lobby && room->state.listed) {
                entries.push_back(EntryOf(*room));
            } else {
                RoomListEntry removed;
                removed.name = name;
                removed.removed = true;
                entries.push_back(std::move(removed));
            }
        }
        // Done before the check for members, so that old names don't wait for whoever joins next.
        lobby->dirty.clear();
        if (lobby->members.empty()) {
            continue;
        }
        std::size_t bytes = 0;
        for (const auto& entry : entries) {
            bytes += EntryBytes(entry);
        }
        if (bytes > kListUpdateBytes) {
            for (Peer* member : lobby->members) {
                // The first part carries the reset, so the entries gathered above aren't needed.
                SendSnapshot(*member);
            }
            continue;
        }
        // Each part is encoded once, and the same frame goes to every member.
        for (const auto& frame : ListFrames(std::move(entries))) {
            for (Peer* member : lobby->members) {
                Deliver(*member, frame);
            }
        }
    }
}

// ---- the interface ----

RoomCore::RoomCore(Outbox& outbox, LogSink log, RoomCoreOptions options)
    : impl_(std::make_unique<Impl>(outbox, std::move(log), options)) {}

// Defined here because destroying the Impl needs its complete type.
RoomCore::~RoomCore() = default;

void RoomCore::Connected(PeerId peer, std::string address, Clock::time_point now) {
    impl_->now = now;
    auto state = std::make_unique<Peer>();
    state->id = peer;
    state->address = std::move(address);
    // Cuts "HOST:PORT" at the last colon, so colons within the host stay; without a colon the
    // whole address is the host. The log limiter counts by host, so several connections from one
    // share its limit.
    state->host = state->address.substr(0, state->address.rfind(':'));
    state->connectedAt = state->lastHeard = state->refilledAt = now;
    state->tokens = impl_->options.burstMessages;
    state->roomAllowance = impl_->options.roomsPerConnectionMinute;
    state->roomAllowanceAt = now;
    // The newest peer goes to the end, which keeps the list in order of lastHeard as long as
    // callers pass times that don't go back. Tick relies on this order.
    state->heardPosition = impl_->byLastHeard.insert(impl_->byLastHeard.end(), state.get());
    impl_->peers[peer] = std::move(state);
}

void RoomCore::Received(PeerId peerId, std::span<const std::uint8_t> payload, Clock::time_point now) {
    auto it = impl_->peers.find(peerId);
    if (it == impl_->peers.end()) {
        // A message may still arrive for a peer that was already let go.
        return;
    }
    impl_->now = now;
    Peer& peer = *it->second;
    peer.lastHeard = now;
    // Moves the peer's node to the end without copying, so heardPosition stays valid.
    impl_->byLastHeard.splice(impl_->byLastHeard.end(), impl_->byLastHeard, peer.heardPosition);
    // Paid before decoding, so malformed and refused messages count toward the rate as well.
    if (!impl_->TakeToken(peer, now)) {
        impl_->LetGo(peer, GoodbyeReason::TooFast,
                     "sending faster than " +
                         std::to_string(static_cast<int>(impl_->options.messagesPerSecond)) +
                         " messages a second");
        impl_->AfterMessage(now);
        return;
    }
    auto decoded = DecodeClientMessage(payload);
    if (!decoded.message) {
        if (decoded.error.kind == DecodeError::Kind::Malformed) {
            impl_->LetGo(peer, GoodbyeReason::ProtocolError, "malformed message: " + decoded.error.text);
        } else if (!peer.welcomed) {
            // Until the handshake is done nothing is merely refused: any message that can't be
            // decoded ends the connection.
            impl_->LetGo(peer, GoodbyeReason::BadHandshake, "bad hello: " + decoded.error.text);
        } else {
            // The type may be one this server doesn't know; its number goes back unchanged so that
            // the client can tell what was refused.
            impl_->Refuse(peer, static_cast<MessageType>(decoded.error.type), Refusal::Invalid,
                          decoded.error.text);
        }
    } else if (!peer.welcomed && !std::holds_alternative<msg::Hello>(*decoded.message)) {
        impl_->LetGo(peer, GoodbyeReason::BadHandshake, "spoke before saying hello");
    } else {
        impl_->Dispatch(peer, *decoded.message);
    }
    // The peer may be gone by now; this touches only the lobbies, which may have changed because
    // it left.
    impl_->AfterMessage(now);
}

void RoomCore::Disconnected(PeerId peerId, std::string_view reason) {
    auto it = impl_->peers.find(peerId);
    if (it == impl_->peers.end()) {
        return;
    }
    impl_->Log(*it->second, "disconnected", ": " + std::string(reason));
    // A broken connection may keep its seat, unlike a LetGo for any reason but TimedOut.
    impl_->Forget(*it->second, true);
    // No time is passed in here, so the last update's own time is used: the difference is zero,
    // and the update goes out now only with an interval of zero. Otherwise it waits for a later
    // message or Tick.
    impl_->AfterMessage(impl_->lastLobbyUpdate);
}

void RoomCore::Drop(PeerId peerId, GoodbyeReason reason, std::string_view why) {
    auto it = impl_->peers.find(peerId);
    if (it == impl_->peers.end()) {
        return;
    }
    impl_->LetGo(*it->second, reason, std::string(why));
    impl_->AfterMessage(impl_->lastLobbyUpdate);
}

void RoomCore::Tick(Clock::time_point now) {
    impl_->now = now;
    // Only the peers heard from longest ago can be late; the walk stops at the first that is not.
    auto soonest = std::min(impl_->options.timeout, impl_->options.helloTimeout);
    // Collected first, because LetGo takes peers out of the very list being walked.
    std::vector<std::pair<PeerId, bool>> late;
    for (Peer* peer : impl_->byLastHeard) {
        if (now - peer->lastHeard <= soonest) {
            break;
        }
        if (!peer->welcomed && now - peer->connectedAt > impl_->options.helloTimeout) {
            late.emplace_back(peer->id, true);
        } else if (now - peer->lastHeard > impl_->options.timeout) {
            late.emplace_back(peer->id, false);
        }
    }
    for (auto [id, handshake] : late) {
        auto it = impl_->peers.find(id);
        if (it != impl_->peers.end()) {
            impl_->LetGo(*it->second, GoodbyeReason::TimedOut, handshake ? "no hello in time" : "timed out");
        }
    }
    impl_->ExpireSeats(now);
    impl_->PruneAllowances();
    // Sends what has gathered even when no message comes in. It stands after the late peers are
    // let go, so the changes they cause can be part of it.
    if (now - impl_->lastLobbyUpdate >= impl_->options.lobbyUpdateInterval) {
        impl_->UpdateLobbies();
        impl_->lastLobbyUpdate = now;
    }
    if (impl_->log) {
        impl_->LogHeldBack(impl_->logLimiter.Expire(now));
    }
}

void RoomCore::Drained(PeerId peerId) {
    auto it = impl_->peers.find(peerId);
    if (it == impl_->peers.end()) {
        return;
    }
    Peer& peer = *it->second;
    // By the time the queue is empty the peer may have left the lobby or have the whole list
    // already; then there is nothing to send.
    if (peer.lobby != nullptr && peer.listFrom != 0) {
        impl_->SendListPart(peer, false);
    }
}

void RoomCore::TellHeldBackLines() {
    if (impl_->log) {
        impl_->LogHeldBack(impl_->logLimiter.Flush());
    }
}

std::size_t RoomCore::PeerCount() const {
    return impl_->peers.size();
}

std::size_t RoomCore::RoomCount() const {
    return impl_->rooms.size();
}

// The reference points into this object's Impl and must not be used after the object is gone.
const RoomCoreOptions& RoomCore::Options() const {
    return impl_->options;
}

}  // namespace net::room
