// The room core's rooms: entering and leaving, the master client, remote calls, networked objects, the
// buffered events and the synchronized scene.
#include <algorithm>
#include <cstring>
#include <exception>

#include "net/room/RoomCoreImpl.h"

namespace net::room {

// A maxPlayers of 0 means no limit of the room's own, so kMaxPlayersPerRoom stands in; a larger
// figure is cut down to it.
std::int32_t Capacity(const RoomState& state) {
    return state.maxPlayers == 0 ? kMaxPlayersPerRoom : std::min(state.maxPlayers, kMaxPlayersPerRoom);
}

// Tops the allowance up for the time since its last refill, never above perMinute, and tells
// whether one whole unit is there. At 30 a minute, 10 seconds add 10 * 30 / 60 = 5. Nothing is
// taken here: a caller that goes ahead subtracts its unit itself, as CreateRoom does.
bool Refill(double& allowance, Clock::time_point& at, double perMinute, Clock::time_point now) {
    double elapsed = std::chrono::duration<double>(now - at).count();
    if (elapsed > 0) {
        allowance = std::min(perMinute, allowance + elapsed * perMinute / 60);
        at = now;
    }
    return allowance >= 1;
}

namespace {

// Identifiers are dealt out in blocks, one for each actor number: with blocks of 1000, say, 3007
// would be actor 3's. Those below the first block belong to nobody, so the first test keeps them
// from matching an actor of 0, which is what a peer outside a room has.
bool OwnedBy(std::int32_t viewId, std::int32_t actor) {
    return viewId >= kObjectIdsPerActor && viewId / kObjectIdsPerActor == actor;
}

// Enter counts nextActor up and a leaver's number is not handed out again, so a room can run out
// of actor numbers while it still has free places.
bool TakesOneMore(const Room& room) {
    return room.state.open && Seated(room) < Capacity(room.state) && room.nextActor <= kMaxActorNumber;
}

// A kept frame as a frame of its own, to hand the transport.
Frame Copy(std::span<const std::uint8_t> frame) {
    return std::make_shared<const std::vector<std::uint8_t>>(frame.begin(), frame.end());
}

}  // namespace

// Appends one record: the sender at offset 0, the view identifier at 4, the object flag at 8, and
// the whole frame from kRecordBytes on. The frame's length is not stored, since At reads it from
// the frame's own header.
void CachedEvents::Add(const Cached& cached) {
    const std::size_t at = bytes_.size();
    const std::size_t needed = at + kRecordBytes + cached.frame->size();
    if (needed > bytes_.capacity()) {
        // A quarter more at a time rather than twice as much: a room's buffer lives as long as its duel.
        bytes_.reserve(std::max(needed, at + at / 4 + 256));
    }
    bytes_.resize(at + kRecordBytes);
    // Records follow one another without alignment, so the integers are copied bytewise here and
    // in At rather than accessed through a pointer.
    std::memcpy(bytes_.data() + at, &cached.sender, 4);
    std::memcpy(bytes_.data() + at + 4, &cached.viewId, 4);
    bytes_[at + 8] = cached.object ? 1 : 0;
    bytes_.insert(bytes_.end(), cached.frame->begin(), cached.frame->end());
}

// Reads the record that starts at the given offset, which must be a record boundary, and sets next
// to the start of the one after. The entry's frame points into the buffer itself, so it must not
// be kept past an Add or a RemoveIf; Copy makes a frame that lasts.
CachedEvents::Entry CachedEvents::At(std::size_t at, std::size_t& next) const {
    Entry entry;
    std::memcpy(&entry.sender, bytes_.data() + at, 4);
    std::memcpy(&entry.viewId, bytes_.data() + at + 4, 4);
    entry.object = bytes_[at + 8] != 0;
    const std::uint8_t* frame = bytes_.data() + at + kRecordBytes;
    // The first four header bytes hold the length of the body, highest byte first, without the
    // header: 00 00 01 2C is a body of 300 bytes, and the record's frame is 300 +
    // kFrameHeaderBytes long.
    const std::size_t length =
        kFrameHeaderBytes + ((std::size_t{frame[0]} << 24) | (std::size_t{frame[1]} << 16) |
                             (std::size_t{frame[2]} << 8) | frame[3]);
    entry.frame = std::span<const std::uint8_t>(frame, length);
    next = at + kRecordBytes + length;
    return entry;
}

// Visits the records in the order they were added, which is the order a player entering the room
// must receive them. The visitor must not change the buffer, or the offsets and the entry's span
// would no longer hold.
void CachedEvents::ForEach(const std::function<void(const Entry&)>& visit) const {
    for (std::size_t at = 0, next = 0; at < bytes_.size(); at = next) {
        visit(At(at, next));
    }
}

// Closes the gaps in place and keeps the order of what stays. The write position never passes the
// read position, so each record is still intact when drop looks at it. The room's cachedBytes and
// cachedCalls are not known here: drop has to lower them for what it removes.
void CachedEvents::RemoveIf(const std::function<bool(const Entry&)>& drop) {
    std::size_t kept = 0;
    for (std::size_t at = 0, next = 0; at < bytes_.size(); at = next) {
        if (!drop(At(at, next))) {
            // Source and target may overlap when the gap is smaller than the record, hence memmove
            // and not memcpy.
            std::memmove(bytes_.data() + kept, bytes_.data() + at, next - at);
            kept += next - at;
        }
    }
    bytes_.resize(kept);
    // Memory is given back only when well over half of it is idle, so that a few removals do not
    // cause a reallocation each: with 1000 bytes kept, a capacity above 2256 is shrunk.
    if (bytes_.capacity() > 2 * kept + 256) {
        bytes_.shrink_to_fit();
    }
}

std::string RoomCore::Impl::RoomKey(const std::string& version, const std::string& name) {
    return RoomKeyOf(version, name);
}

// All receivers share the one encoded frame. A seat whose player is away has no peer and is passed
// over; nothing is queued for it, and OnRejoin replays just what the room has buffered. A null
// except leaves nobody out.
void RoomCore::Impl::SendToRoom(Room& room, const Frame& frame, const Peer* except) {
    for (const auto& member : room.members) {
        if (member.peer != nullptr && member.peer != except) {
            Deliver(*member.peer, frame);
        }
    }
}

// The lobby named in the options comes first, then the one the peer is in, then the unnamed one of
// its game version.
Lobby& RoomCore::Impl::LobbyFor(Peer& peer, const RoomOptions& options) {
    return options.lobby ? GetLobby(peer.version, *options.lobby)
           : peer.lobby  ? *peer.lobby
                         : GetLobby(peer.version, LobbyId{});
}

// Finds a matchmaking room for a search, or null. The limits must be equal as written: 0 and
// kMaxPlayersPerRoom give the same capacity but do not match each other. A room with an owner is
// held by another process, so it suits only a peer that can follow a redirect.
Room* RoomCore::Impl::OpenSeat(Peer& peer, const RoomOptions& options) {
    Lobby& lobby = LobbyFor(peer, options);
    for (const auto& [order, room] : lobby.matchmaking) {
        if (room->state.maxPlayers == options.maxPlayers && TakesOneMore(*room) &&
            (room->owner.empty() || peer.followsRedirects) && room->passedByUntil <= now) {
            return room;
        }
    }
    return nullptr;
}

// Runs every check before it changes anything, so a refused request costs no allowance and leaves
// no trace of a room. A matchmaking request may end in an existing room instead, and a name the
// client chose may first go to the fleet.
void RoomCore::Impl::CreateRoom(Peer& peer, std::string name, RoomOptions options, MessageType operation) {
    if (peer.room) {
        Refuse(peer, operation, Refusal::NotAllowed, "already in a room");
        return;
    }
    if (PropertyBytes(options.properties) > kMaxPropertyBytes) {
        Refuse(peer, operation, Refusal::Invalid,
               "room properties above " + std::to_string(kMaxPropertyBytes) + " bytes");
        return;
    }
    if (options.matchmaking) {
        // A search that raced another one to an empty lobby is seated with it; its own name, if another
        // room has it already, gives way to one the server makes.
        if (Room* open = OpenSeat(peer, options)) {
            EnterOrRedirect(peer, *open, operation, std::move(name), std::move(options));
            return;
        }
        if (FindAnyRoom(RoomKey(peer.version, name)) != nullptr) {
            name.clear();
        }
    }
    // Noted before a name is generated, since afterwards the two kinds can no longer be told
    // apart.
    const bool chosen = !name.empty();
    // A name the server makes is as hard to guess as a rejoin token, so an unlisted room stays unfound.
    if (name.empty()) {
        do {
            name = "room-" + NewToken();
        } while (FindAnyRoom(RoomKey(peer.version, name)) != nullptr);
    }
    std::string key = RoomKey(peer.version, name);
    if (FindAnyRoom(key) != nullptr) {
        Refuse(peer, operation, Refusal::NameTaken, "a room named \"" + name + "\" exists");
        return;
    }
    if (!MayCreate(peer, operation)) {
        return;
    }
    // A name the client chose is the fleet's to give; one the server made is unguessable and unclaimed.
    if (fleet != nullptr && chosen && key != claimedKey) {
        AskFleet(peer, operation, std::move(name), std::move(options), true);
        return;
    }
    // MayCreate has just put this address in the map, so the lookup finds a refilled entry. The
    // charges are made here, once no refusal can follow.
    RoomAllowance& address = roomAllowances[peer.host];
    address.rooms -= 1;
    peer.roomAllowance -= 1;
    // Counted against the creator for as long as the room exists, even if it leaves; DeleteRoom
    // takes it off again.
    ++peer.liveRooms;
    // Must come before Enter, which takes the peer out of the lobby that may be the one chosen
    // here.
    Lobby& lobby = LobbyFor(peer, options);
    auto room = std::make_unique<Room>();
    room->key = key;
    room->version = peer.version;
    room->state.name = std::move(name);
    room->state.maxPlayers = options.maxPlayers;
    room->state.open = options.open;
    room->state.listed = options.listed;
    room->state.properties = std::move(options.properties);
    room->state.listedProperties = std::move(options.listedProperties);
    room->lobby = &lobby;
    room->order = nextOrder++;
    room->matchmaking = options.matchmaking;
    room->creator = peer.id;
    // The map takes over the pointer, not the object, so this reference stays good after the move,
    // as do the room pointers kept in the lobby and in peers.
    Room& created = *room;
    rooms.emplace(key, std::move(room));
    // TakeOffLobby undoes this count and both index entries; something added here has to be
    // removed there.
    ++lobby.rooms;
    if (created.state.listed) {
        lobby.listed.emplace(created.order, &created);
    }
    if (created.matchmaking) {
        lobby.matchmaking.emplace(created.order, &created);
    }
    // The creator is the first and so far sole member, which makes it the master.
    Enter(peer, created, true);
    TellSeats(SeatNews::Kind::Made, created);
}

// Checks the limits from the whole service down to the address and refuses at the first that is
// reached. It refills the allowances but does not charge them, so passing one limit and failing
// the next costs the peer nothing.
bool RoomCore::Impl::MayCreate(Peer& peer, MessageType operation) {
    // A maxRooms of 0 sets no limit.
    if (options.maxRooms > 0 && rooms.size() >= options.maxRooms) {
        Refuse(peer, operation, Refusal::NotAllowed,
               "the service holds its most rooms, " + std::to_string(options.maxRooms));
        return false;
    }
    if (peer.liveRooms >= options.roomsPerConnection) {
        Refuse(peer, operation, Refusal::NotAllowed,
               "more than " + std::to_string(options.roomsPerConnection) + " rooms made by one connection");
        return false;
    }
    if (!Refill(peer.roomAllowance, peer.roomAllowanceAt, options.roomsPerConnectionMinute, now)) {
        Refuse(peer, operation, Refusal::NotAllowed,
               "more than " + std::to_string(static_cast<int>(options.roomsPerConnectionMinute)) +
                   " rooms a minute from one connection");
        return false;
    }
    // A new address starts with a full allowance; for a known one try_emplace leaves the entry as
    // it is.
    auto it = roomAllowances.try_emplace(peer.host, RoomAllowance{options.roomsPerAddressMinute, now}).first;
    if (!Refill(it->second.rooms, it->second.at, options.roomsPerAddressMinute, now)) {
        Refuse(peer, operation, Refusal::NotAllowed,
               "more than " + std::to_string(static_cast<int>(options.roomsPerAddressMinute)) +
                   " rooms a minute from one address");
        return false;
    }
    return true;
}

// Forgets the addresses whose allowance is whole again; a full one is what a new entry starts with.
void RoomCore::Impl::PruneAllowances() {
    // The sweep walks both maps in full, so it runs at most once a minute.
    if (now - lastAllowancePrune < std::chrono::minutes(1)) {
        return;
    }
    lastAllowancePrune = now;
    for (auto it = roomAllowances.begin(); it != roomAllowances.end();) {
        // An entry is otherwise refilled just when its address asks for something, so without this
        // an idle one would keep its old, partly spent value and never be dropped.
        Refill(it->second.rooms, it->second.at, options.roomsPerAddressMinute, now);
        it = it->second.rooms >= options.roomsPerAddressMinute ? roomAllowances.erase(it) : std::next(it);
    }
    for (auto it = holdAllowances.begin(); it != holdAllowances.end();) {
        Refill(it->second.rooms, it->second.at, options.seatHoldsPerAddressMinute, now);
        it = it->second.rooms >= options.seatHoldsPerAddressMinute ? holdAllowances.erase(it) : std::next(it);
    }
}

// Looks among this process's own rooms first and turns to the fleet when the name is not there.
// The checks give the client the most telling reason: not found, closed, then full.
void RoomCore::Impl::JoinRoom(Peer& peer, const std::string& name, MessageType operation,
                              const std::string& seat, RoomOptions options) {
    if (peer.room) {
        Refuse(peer, operation, Refusal::NotAllowed, "already in a room");
        return;
    }
    auto it = rooms.find(RoomKey(peer.version, name));
    if (it == rooms.end() && fleet != nullptr) {
        JoinElsewhere(peer, name, operation);
        return;
    }
    if (it == rooms.end()) {
        Refuse(peer, operation, Refusal::NotFound, "no room named \"" + name + "\"");
        return;
    }
    Room& room = *it->second;
    if (!room.state.open) {
        Refuse(peer, operation, Refusal::Closed, "room \"" + name + "\" is closed");
        return;
    }
    // A seat kept for an absent player is still in members and counts as taken, so nobody gets in
    // on a place that may be claimed back.
    if (static_cast<std::int32_t>(room.members.size()) >= Capacity(room.state) ||
        room.nextActor > kMaxActorNumber) {
        Refuse(peer, operation, Refusal::Full, "room \"" + name + "\" is full");
        return;
    }
    if (fleet != nullptr) {
        SeatHere(peer, room, operation, name, std::move(options), seat);
        return;
    }
    Enter(peer, room, false);
}

// Picks between joining and creating, and leaves the refusals to the methods it calls: a peer
// already in a room goes on to CreateRoom or JoinRoom, which turn it away.
void RoomCore::Impl::JoinOrCreateRoom(Peer& peer, std::string name, RoomOptions options,
                                      const std::string& seat) {
    // An empty name matches no room; CreateRoom will make one up.
    auto it = name.empty() ? rooms.end() : rooms.find(RoomKey(peer.version, name));
    Room* remote = it != rooms.end() || name.empty() ? nullptr : RemoteRoom(RoomKey(peer.version, name));
    if (remote != nullptr && !peer.room) {
        // Another process's room: joined there, or, for a search, seated elsewhere when it cannot be entered
        // (as a room of this process that cannot be).
        if (options.matchmaking && (!TakesOneMore(*remote) || remote->passedByUntil > now)) {
            CreateRoom(peer, std::move(name), std::move(options), MessageType::JoinOrCreateRoom);
        } else {
            HoldThere(peer, MessageType::JoinOrCreateRoom, remote->owner, name, name, std::move(options));
        }
    } else if (it == rooms.end()) {
        CreateRoom(peer, std::move(name), std::move(options), MessageType::JoinOrCreateRoom);
    } else if (options.matchmaking && !peer.room && !TakesOneMore(*it->second)) {
        // The search's room has filled or closed meanwhile, or was never one to take it (rooms made by hand
        // and held full keep no search out): any open room of the kind will do.
        CreateRoom(peer, std::move(name), std::move(options), MessageType::JoinOrCreateRoom);
    } else {
        JoinRoom(peer, name, MessageType::JoinOrCreateRoom, seat, std::move(options));
    }
}

// Seats the peer without checking anything: callers have made sure that the room is open and has a
// place and an actor number left. The newcomer gets the room's state first, then the buffered
// events, and only then do the others hear of it.
void RoomCore::Impl::Enter(Peer& peer, Room& room, bool created) {
    if (peer.lobby) {
        LeaveLobby(peer, true);
    }
    std::int32_t actor = room.nextActor++;
    // Without seat keeping the token stays empty, and OnRejoin refuses a seat with an empty token.
    room.members.push_back({actor, &peer, peer.name, options.seatKept.count() > 0 ? NewToken() : ""});
    peer.room = &room;
    peer.actor = actor;
    // Members are appended in the order they enter, so the front one has been seated longest. An
    // entry leaves the master as it was, except in a new room.
    room.master = room.members.front().actor;

    msg::RoomEntered entered;
    entered.created = created;
    entered.room = room.state;
    entered.actor = actor;
    entered.master = room.master;
    entered.scene = room.scene;
    entered.players.reserve(room.members.size());
    for (const auto& member : room.members) {
        entered.players.push_back({member.actor, member.name});
    }
    entered.rejoinToken = room.members.back().token;
    Send(peer, entered);
    // RoomEntered has to arrive before these, as it tells the client its actor number and who the
    // senders are. They follow in the order they were buffered, so an object is created before
    // later calls to it.
    room.cache.ForEach([&](const CachedEvents::Entry& cached) { Deliver(peer, Copy(cached.frame)); });
    SendToRoom(room, Encode(ServerMessage{msg::PlayerEntered{{actor, peer.name}}}), &peer);
    MarkDirty(room);
}

void RoomCore::Impl::LeaveRoom(Peer& peer, bool tell) {
    // The peer must be in a room. It is detached before RemoveMember runs, since that may delete
    // the room and leave peer.room pointing at nothing; the reference must not be used afterwards
    // either.
    Room& room = *peer.room;
    std::int32_t actor = peer.actor;
    peer.room = nullptr;
    peer.actor = 0;
    if (tell) {
        Send(peer, msg::RoomLeft{});
    }
    RemoveMember(room, actor);
}

// Gives up a seat for good, whether its player left or its time ran out. If it was the last one
// the room is deleted, and the caller's reference with it.
void RoomCore::Impl::RemoveMember(Room& room, std::int32_t actor) {
    std::erase_if(room.members, [&](const Member& member) { return member.actor == actor; });
    if (room.members.empty()) {
        DeleteRoom(room);
        return;
    }
    TellSeats(SeatNews::Kind::Counted, room);
    // The leaver's objects go, and with them every buffered event they sent or that was meant for them.
    msg::ObjectsRemoved removed;
    // The identifiers are gathered first and erased after, as erasing from the set while walking
    // it would invalidate the loop's iterator.
    for (std::int32_t id : room.objects) {
        if (OwnedBy(id, actor)) {
            removed.viewIds.push_back(id);
        }
    }
    for (std::int32_t id : removed.viewIds) {
        room.objects.erase(id);
    }
    std::sort(removed.viewIds.begin(), removed.viewIds.end());
    // Two kinds of entry go: those the leaver sent, and those other players sent to the leaver's
    // objects. Otherwise a later entrant would be sent calls for objects it never gets. The
    // counters drop by exactly what Cache added.
    room.cache.RemoveIf([&](const CachedEvents::Entry& cached) {
        if (cached.sender != actor && !OwnedBy(cached.viewId, actor)) {
            return false;
        }
        room.cachedBytes -= cached.frame.size();
        room.cachedCalls -= cached.object ? 0 : 1;
        return true;
    });
    if (!removed.viewIds.empty()) {
        SendToRoom(room, Encode(ServerMessage{std::move(removed)}), nullptr);
    }
    // The longest seated of those who remain takes over: when actor 1 leaves a room of 1, 2 and 3,
    // it is actor 2. PlayerLeft carries the result, so clients need not work it out.
    room.master = room.members.front().actor;
    SendToRoom(room, Encode(ServerMessage{msg::PlayerLeft{actor, room.master}}), nullptr);
    MarkDirty(room);
}

// The connection broke: the seat waits, empty, with everything the player left in the room.
void RoomCore::Impl::KeepSeat(Peer& peer) {
    Room& room = *peer.room;
    auto member = std::find_if(room.members.begin(), room.members.end(),
                               [&](const Member& m) { return m.peer == &peer; });
    peer.room = nullptr;
    peer.actor = 0;
    if (member == room.members.end()) {
        return;
    }
    // A null peer is what marks a seat as away. Its actor number, token, objects and buffered
    // events stay, and so does the master's role if it had it.
    member->peer = nullptr;
    member->awayUntil = now + options.seatKept;
    // The set holds rooms, not seats: ExpireSeats looks through the members of each for those that
    // are away.
    keptSeats.insert(&room);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.seatKept).count();
    SendToRoom(room,
               Encode(ServerMessage{msg::PlayerAway{member->actor, static_cast<std::int32_t>(seconds)}}),
               nullptr);
}

namespace {

// Compares without stopping at the first difference, so the time taken tells nothing of the token.
bool SameSecret(const std::string& a, const std::string& b) {
    // This early return reveals no more than the length, which is the same 32 characters for each
    // token NewToken makes.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // One differing character leaves a bit set for good: 'a' against 'c' is 0x61 ^ 0x63 =
        // 0x02. The result is zero only if every pair was equal.
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return differ == 0;
}

}  // namespace

// The kernel's generator, through getentropy: as unpredictable as the default source and far cheaper. The
// default is the RDSEED instruction where the processor has it, about 23 us a word, so 90 us of the room
// thread for every token while rooms are matched; getentropy takes under a microsecond a word. A standard
// library built without it falls back to the default.
std::random_device& RoomCore::Impl::TokenSource() {
    if (!tokens) {
        try {
            // The constructor throws when the library does not know the source by this name.
            tokens.emplace("getentropy");
        } catch (const std::exception&) {
            tokens.emplace();
        }
    }
    return *tokens;
}

std::string RoomCore::Impl::NewToken() {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device& source = TokenSource();
    std::string token;
    // Four words of 32 bits, at eight hex digits each, give 32 characters and 128 bits. Digits
    // come out lowest first, so 0x1234ABCD becomes "dcba4321"; the order does not matter as long
    // as tokens are compared whole.
    for (int word = 0; word < 4; ++word) {
        std::uint32_t bits = source();
        for (int i = 0; i < 8; ++i) {
            token += kHex[bits & 0xF];
            bits >>= 4;
        }
    }
    return token;
}

// A seat goes back only to the actor that had it, with its token, in the same game version; the refusal
// does not say which of these failed. A connection of that player the server still holds (it has not
// noticed the break yet) gives way to the new one.
void RoomCore::Impl::OnRejoin(Peer& peer, const msg::Rejoin& rejoin) {
    if (peer.room) {
        Refuse(peer, MessageType::Rejoin, Refusal::NotAllowed, "already in a room");
        return;
    }
    auto it = rooms.find(RoomKey(peer.version, rejoin.room));
    Room* room = it == rooms.end() ? nullptr : it->second.get();
    // With no room there is nothing to search, and the blank iterator is never compared, because
    // the test below stops at the null room.
    auto member = room == nullptr ? std::vector<Member>::iterator{}
                                  : std::find_if(room->members.begin(), room->members.end(),
                                                 [&](const Member& m) { return m.actor == rejoin.actor; });
    if (room == nullptr || member == room->members.end() || member->token.empty() ||
        !SameSecret(member->token, rejoin.token)) {
        Refuse(peer, MessageType::Rejoin, Refusal::NotFound, "no seat to take back");
        return;
    }
    // The old connection is cut from the room before it is let go, so that its ending finds no
    // seat to keep or give up; the seat is about to belong to the new peer.
    if (Peer* old = member->peer) {
        old->room = nullptr;
        old->actor = 0;
        member->peer = nullptr;
        LetGo(*old, GoodbyeReason::ProtocolError, "its seat was taken back by a new connection");
    }
    if (peer.lobby) {
        LeaveLobby(peer, true);
    }
    // Filling in the peer is enough to stop the clock: ExpireSeats considers only seats without
    // one, and drops the room from keptSeats at its next pass if no other seat is waiting.
    member->peer = &peer;
    member->name = peer.name;
    peer.room = room;
    peer.actor = member->actor;

    msg::RoomEntered entered;
    entered.created = false;
    entered.room = room->state;
    entered.actor = member->actor;
    entered.master = room->master;
    entered.scene = room->scene;
    for (const auto& m : room->members) {
        entered.players.push_back({m.actor, m.name});
    }
    // The token is not renewed, so the same one serves if the connection breaks again.
    entered.rejoinToken = member->token;
    Send(peer, entered);
    // What the room kept, but for the player's own calls: it made them, and some never went to it.
    room->cache.ForEach([&](const CachedEvents::Entry& cached) {
        if (cached.object || cached.sender != member->actor) {
            Deliver(peer, Copy(cached.frame));
        }
    });
    Log(peer, "took back its seat", " as actor " + std::to_string(member->actor));
    SendToRoom(*room, Encode(ServerMessage{msg::PlayerBack{member->actor}}), &peer);
}

// Works in two passes, because RemoveMember may delete a room, and DeleteRoom erases it from the
// very set the first pass walks.
void RoomCore::Impl::ExpireSeats(Clock::time_point now) {
    std::vector<std::pair<std::string, std::int32_t>> expired;  // room key, actor
    for (auto it = keptSeats.begin(); it != keptSeats.end();) {
        Room* room = *it;
        bool waiting = false;
        for (const auto& member : room->members) {
            if (member.peer == nullptr) {
                if (now >= member.awayUntil) {
                    expired.emplace_back(room->key, member.actor);
                } else {
                    waiting = true;
                }
            }
        }
        // A room stays in the set while at least one of its seats still has time left. One whose
        // seats were all retaken or have run out is dropped here.
        it = waiting ? std::next(it) : keptSeats.erase(it);
    }
    // Removing one seat may delete its room before the next is removed: rooms are found again by key.
    for (const auto& [key, actor] : expired) {
        if (auto room = rooms.find(key); room != rooms.end()) {
            RemoveMember(*room->second, actor);
        }
    }
}

// Takes the room out of the lobby's indexes; erasing an order that was never entered does nothing.
// The lobby itself is left standing even if this was its last room, as DeleteRoom still needs it.
void RoomCore::Impl::TakeOffLobby(Room& room) {
    Lobby& lobby = *room.lobby;
    lobby.listed.erase(room.order);
    lobby.matchmaking.erase(room.order);
    --lobby.rooms;
    if (room.state.listed && !lobby.members.empty()) {
        // The name is kept rather than a pointer, since the room may be gone by the time the
        // lobby's members are told.
        lobby.dirty.insert(room.state.name);
        dirtyLobbies.insert(&lobby);
    }
}

// Everything that points to the room has to let go of it before it is erased. The members must
// already be gone or detached, as nothing here resets a peer's room.
void RoomCore::Impl::DeleteRoom(Room& room) {
    keptSeats.erase(&room);
    Lobby& lobby = *room.lobby;
    TakeOffLobby(room);
    // The creator may have disconnected long ago, so it is looked up by identifier instead of
    // being held by pointer.
    if (auto creator = peers.find(room.creator); creator != peers.end()) {
        --creator->second->liveRooms;
    }
    ++ownChanges;
    TellSeats(SeatNews::Kind::Gone, room);
    // A copy, because the room's own key is destroyed along with the room during the erase.
    std::string key = room.key;
    rooms.erase(key);
    MaybeDeleteLobby(lobby);
}

// Adds an event to the room's buffer, or refuses it and changes nothing. Callers do this before
// they relay the event, so that present players never see one that later entrants would miss.
// Calls have a limit on their number; objects count toward the bytes alone.
bool RoomCore::Impl::Cache(Peer& peer, Room& room, Cached entry, MessageType operation) {
    if (!entry.object && room.cachedCalls >= options.maxBufferedCalls) {
        Refuse(peer, operation, Refusal::Invalid,
               "more than " + std::to_string(options.maxBufferedCalls) + " buffered calls in the room");
        return false;
    }
    // Filling the limit exactly is allowed: with a limit of 1000 and 990 held, a frame of 10 bytes
    // fits and one of 11 is refused.
    if (room.cachedBytes + entry.frame->size() > options.maxBufferedBytes) {
        Refuse(peer, operation, Refusal::Invalid,
               "buffered events of the room above " + std::to_string(options.maxBufferedBytes) + " bytes");
        return false;
    }
    room.cachedBytes += entry.frame->size();
    room.cachedCalls += entry.object ? 0 : 1;
    room.cache.Add(entry);
    return true;
}

// Refuses the request itself when the peer is not the master, so a caller just returns on false.
// The peer must be in a room, and what completes the sentence "only the master client may ...".
bool RoomCore::Impl::IsMaster(Peer& peer, MessageType operation, const char* what) {
    if (peer.actor == peer.room->master) {
        return true;
    }
    Refuse(peer, operation, Refusal::NotAllowed, std::string("only the master client may ") + what);
    return false;
}

void RoomCore::Impl::SetOpen(Peer& peer, bool open) {
    if (!IsMaster(peer, MessageType::SetRoomOpen, "open or close the room")) {
        return;
    }
    Room& room = *peer.room;
    room.state.open = open;
    // An open room can take players and a closed one cannot, so this changes the seats on offer
    // although nobody came or went. Closing does not affect kept seats: OnRejoin does not look at
    // open.
    TellSeats(SeatNews::Kind::Counted, room);
    SendToRoom(room, Encode(ServerMessage{msg::RoomChanged{room.state.open, room.state.properties}}),
               nullptr);
    MarkDirty(room);
}

void RoomCore::Impl::SetProperties(Peer& peer, const Properties& properties) {
    if (!IsMaster(peer, MessageType::SetRoomProperties, "change the room's properties")) {
        return;
    }
    Room& room = *peer.room;
    // Merged in a copy, so a refusal leaves the room's properties as they were. New values replace
    // old ones and the other keys stay: {a: 1, b: 2} with {b: 3} gives {a: 1, b: 3}. The limits
    // apply to the merged whole, not to the change alone.
    Properties merged = room.state.properties;
    for (const auto& [key, value] : properties) {
        merged.insert_or_assign(key, value);
    }
    if (merged.size() > kMaxProperties || PropertyBytes(merged) > kMaxPropertyBytes) {
        Refuse(peer, MessageType::SetRoomProperties, Refusal::Invalid,
               "room properties above " + std::to_string(kMaxProperties) + " entries or " +
                   std::to_string(kMaxPropertyBytes) + " bytes");
        return;
    }
    room.state.properties = std::move(merged);
    SendToRoom(room, Encode(ServerMessage{msg::RoomChanged{room.state.open, room.state.properties}}),
               nullptr);
    MarkDirty(room);
}

void RoomCore::Impl::OnCall(Peer& peer, msg::Call& call) {
    Room& room = *peer.room;
    Target target = call.target;
    std::int32_t viewId = call.viewId;
    // The sender is the server's to say, never the client's.
    Frame frame = Encode(
        ServerMessage{msg::CallEvent{peer.actor, viewId, std::move(call.name), std::move(call.arguments)}});
    // The event is encoded anew with the sender in it, so its size is checked here on its own
    // account, less the header, which the limit does not cover.
    if (frame->size() - kFrameHeaderBytes > kMaxFrameBytes) {
        Refuse(peer, MessageType::Call, Refusal::Invalid, "call too large to relay");
        return;
    }
    // Buffered before it is sent: if the buffer is full, nobody receives the call. The buffer and
    // the live players get the same frame.
    if (IsBuffered(target) && !Cache(peer, room, {frame, peer.actor, viewId, false}, MessageType::Call)) {
        return;
    }
    switch (target) {
        case Target::All:
        case Target::Others:
        case Target::AllBuffered:
        case Target::OthersBuffered:
            // The caller is not sent its own call here, not even for All; the ViaServer targets
            // below send it back to the caller too, in the same sequence as to the others.
            SendToRoom(room, frame, &peer);
            break;
        case Target::AllViaServer:
        case Target::AllBufferedViaServer:
            SendToRoom(room, frame, nullptr);
            break;
        case Target::MasterClient:
            for (const auto& member : room.members) {
                // The master's seat may be waiting for its player, and then there is no connection
                // to deliver to.
                if (member.actor == room.master && member.peer != nullptr) {
                    Deliver(*member.peer, frame);
                }
            }
            break;
    }
}

// Checks the request in full before it moves anything out of it, then buffers the creation,
// records the identifier and tells the others. The creator gets no echo.
void RoomCore::Impl::OnInstantiate(Peer& peer, msg::Instantiate& instantiate) {
    Room& room = *peer.room;
    std::int32_t viewId = instantiate.viewId;
    // The first identifier of a block is refused as well: with blocks of 1000, actor 3 could use
    // 3001 to 3999 but not 3000.
    if (!OwnedBy(viewId, peer.actor) || viewId % kObjectIdsPerActor == 0) {
        Refuse(peer, MessageType::Instantiate, Refusal::Invalid,
               "identifier " + std::to_string(viewId) + " is not one of actor " + std::to_string(peer.actor) +
                   "'s");
        return;
    }
    if (room.objects.contains(viewId)) {
        Refuse(peer, MessageType::Instantiate, Refusal::Invalid,
               "identifier " + std::to_string(viewId) + " in use");
        return;
    }
    if (instantiate.prefab.empty()) {
        Refuse(peer, MessageType::Instantiate, Refusal::Invalid, "no prefab name");
        return;
    }
    if (room.objects.size() >= kMaxObjectsPerRoom) {
        Refuse(peer, MessageType::Instantiate, Refusal::Invalid,
               "more than " + std::to_string(kMaxObjectsPerRoom) + " objects in the room");
        return;
    }
    Frame frame = Encode(
        ServerMessage{msg::ObjectCreated{peer.actor, viewId, std::move(instantiate.prefab), instantiate.group,
                                         instantiate.position, instantiate.rotation}});
    // Comes before the insert, so a full buffer leaves the identifier free for another try.
    if (!Cache(peer, room, {frame, peer.actor, viewId, true}, MessageType::Instantiate)) {
        return;
    }
    room.objects.insert(viewId);
    SendToRoom(room, frame, &peer);
}

void RoomCore::Impl::OnDestroy(Peer& peer, const msg::Destroy& destroy) {
    Room& room = *peer.room;
    std::int32_t viewId = destroy.viewId;
    if (!room.objects.contains(viewId)) {
        Refuse(peer, MessageType::Destroy, Refusal::NotFound, "no object " + std::to_string(viewId));
        return;
    }
    // Players may destroy their own objects, and the master anybody's.
    if (!OwnedBy(viewId, peer.actor) && peer.actor != room.master) {
        Refuse(peer, MessageType::Destroy, Refusal::NotAllowed,
               "object " + std::to_string(viewId) + " belongs to another player");
        return;
    }
    room.objects.erase(viewId);
    // Drops the creation and each buffered call to this object, whoever sent it. That also lets
    // the identifier be used again without old calls reaching the new object.
    room.cache.RemoveIf([&](const CachedEvents::Entry& cached) {
        if (cached.viewId != viewId) {
            return false;
        }
        room.cachedBytes -= cached.frame.size();
        room.cachedCalls -= cached.object ? 0 : 1;
        return true;
    });
    SendToRoom(room, Encode(ServerMessage{msg::ObjectsRemoved{{viewId}}}), &peer);
}

void RoomCore::Impl::OnLoadScene(Peer& peer, msg::LoadScene& load) {
    if (!IsMaster(peer, MessageType::LoadScene, "load the room's scene")) {
        return;
    }
    Room& room = *peer.room;
    // The master may ask for the same load more than once: the room moves once per scene, and the asker
    // always hears back, so it can tell the loads it asked for from older ones.
    Frame frame = Encode(ServerMessage{msg::SceneChanged{load.name, peer.actor}});
    if (load.name == room.scene) {
        Deliver(peer, frame);
        return;
    }
    // Stored as well as sent: Enter and OnRejoin put it into RoomEntered, which is how players who
    // were not there learn the current scene.
    room.scene = std::move(load.name);
    SendToRoom(room, frame, nullptr);
}

}  // namespace net::room
