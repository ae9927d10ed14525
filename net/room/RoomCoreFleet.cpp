// The room core as one process of a fleet: the other processes' rooms in this one's lobbies, names
// claimed and seats counted through the fleet, and requests for rooms elsewhere answered with a redirect.
#include "net/room/RoomCoreImpl.h"

namespace net::room {
namespace {

// A room in which the fleet found no seat for a search is passed by for this long by the searches after
// it, so that they are seated elsewhere rather than ask again and again.
constexpr auto kPassedBy = std::chrono::seconds(2);

const char* const kUnreached = "the room fleet cannot be reached now";

}  // namespace

std::int32_t Seated(const Room& room) {
    return room.owner.empty() ? static_cast<std::int32_t>(room.members.size()) : room.remotePlayers;
}

Room* RoomCore::Impl::RemoteRoom(const std::string& key) {
    auto it = remoteRooms.find(key);
    return it == remoteRooms.end() ? nullptr : it->second.get();
}

Room* RoomCore::Impl::FindAnyRoom(const std::string& key) {
    auto it = rooms.find(key);
    return it != rooms.end() ? it->second.get() : RemoteRoom(key);
}

void RoomCore::Impl::EnterOrRedirect(Peer& peer, Room& room, MessageType operation, std::string name,
                                     RoomOptions options) {
    if (fleet == nullptr) {
        Enter(peer, room, false);
    } else if (room.owner.empty()) {
        SeatHere(peer, room, operation, std::move(name), std::move(options), {});
    } else {
        HoldThere(peer, operation, room.owner, room.state.name, std::move(name), std::move(options));
    }
}

// A client that cannot follow is told the room is not here, as a lone server would.
void RoomCore::Impl::Redirect(Peer& peer, MessageType operation, const std::string& address,
                              const std::string& name, const std::string& seat) {
    if (!peer.followsRedirects) {
        Refuse(peer, operation, Refusal::NotFound, "room \"" + name + "\" is on another server");
        return;
    }
    Send(peer, msg::Redirect{operation, address, name, seat});
}

void RoomCore::Impl::SeatHere(Peer& peer, Room& room, MessageType operation, std::string name,
                              RoomOptions options, const std::string& ticket) {
    const std::uint64_t id = nextFleetRequest++;
    peer.fleetRequest = id;
    SeatQuestion question;
    question.roomKey = room.key;
    question.ticket = ticket;
    question.capacity = Capacity(room.state);
    question.open = room.state.open;
    // The seats asked before this one are taken first, if the count is made again from these.
    question.seated = static_cast<std::int32_t>(room.members.size()) + room.seatsAsked;
    ++room.seatsAsked;
    FleetRequest request{peer.id, operation, std::move(name), std::move(options), false};
    request.seat = true;
    request.roomKey = room.key;
    request.roomOrder = room.order;
    request.roomName = room.state.name;
    request.ticket = ticket;
    fleetRequests.emplace(id, std::move(request));
    fleet->AskSeat(id, question);
}

void RoomCore::Impl::HoldThere(Peer& peer, MessageType operation, const std::string& owner,
                               const std::string& roomName, std::string name, RoomOptions options) {
    if (!peer.followsRedirects || !peer.bringsSeats) {
        // Refused (it cannot go there), or sent on as before: a seat held for a client that cannot bring
        // its ticket would keep that very client out.
        Redirect(peer, operation, owner, roomName);
        return;
    }
    // A held seat keeps others out for a few seconds, so holds are counted like rooms made.
    const double perMinute = this->options.seatHoldsPerAddressMinute;
    auto allowance = holdAllowances.try_emplace(peer.host, RoomAllowance{perMinute, now}).first;
    if (!Refill(allowance->second.rooms, allowance->second.at, perMinute, now)) {
        Refuse(peer, operation, Refusal::NotAllowed,
               "more than " + std::to_string(static_cast<int>(perMinute)) +
                   " seats a minute held elsewhere for one address");
        return;
    }
    allowance->second.rooms -= 1;
    if (!peer.heldTicket.empty()) {
        // One seat held a connection: the one it asked for before is let go.
        SeatNews release;
        release.kind = SeatNews::Kind::Released;
        release.roomKey = std::move(peer.heldKey);
        release.ticket = std::move(peer.heldTicket);
        fleet->TellSeats(release);
    }
    const std::uint64_t id = nextFleetRequest++;
    peer.fleetRequest = id;
    SeatQuestion question;
    question.roomKey = RoomKey(peer.version, roomName);
    question.owner = owner;
    question.hold = true;
    question.ticket = NewToken();
    peer.heldKey = question.roomKey;
    peer.heldTicket = question.ticket;
    FleetRequest request{peer.id, operation, std::move(name), std::move(options), false};
    request.seat = true;
    request.roomKey = question.roomKey;
    request.owner = owner;
    request.roomName = roomName;
    request.ticket = question.ticket;
    fleetRequests.emplace(id, std::move(request));
    fleet->AskSeat(id, question);
}

void RoomCore::Impl::OnSeatAnswered(std::uint64_t id, SeatAnswer answer) {
    auto it = fleetRequests.find(id);
    if (it == fleetRequests.end() || !it->second.seat) {
        return;
    }
    FleetRequest request = std::move(it->second);
    fleetRequests.erase(it);
    Room* here = nullptr;
    if (request.owner.empty()) {
        auto room = rooms.find(request.roomKey);
        if (room != rooms.end() && room->second->order == request.roomOrder) {
            here = room->second.get();
            --here->seatsAsked;
        }
    }
    auto found = peers.find(request.peer);
    if (found == peers.end() || found->second->fleetRequest != id) {
        // Nobody takes the seat taken for it; one held elsewhere runs out by itself.
        if (here != nullptr && answer == SeatAnswer::Seated) {
            TellSeats(SeatNews::Kind::Counted, *here);
        }
        return;
    }
    Peer& peer = *found->second;
    peer.fleetRequest = 0;
    const MessageType operation = request.operation;
    const std::string& name = request.roomName;
    if (answer == SeatAnswer::Seated && !request.owner.empty()) {
        Redirect(peer, operation, request.owner, name, request.ticket);
        return;
    }
    const bool unasked = answer == SeatAnswer::Unknown || answer == SeatAnswer::Unreached;
    if (unasked && !request.owner.empty()) {
        // A room a moment old, a shared state that lost its counts or cannot be reached: the room's own
        // process seats the player when it comes, if it can.
        Redirect(peer, operation, request.owner, name);
        return;
    }
    if (answer == SeatAnswer::Seated || unasked) {
        if (here == nullptr) {
            Refuse(peer, operation, Refusal::NotFound, "no room named \"" + name + "\"");
            return;
        }
        // What changed here while the fleet was asked: the seat is given back (one the fleet took).
        const bool full = static_cast<std::int32_t>(here->members.size()) >= Capacity(here->state) ||
                          here->nextActor > kMaxActorNumber;
        if (peer.room || !here->state.open || full) {
            if (answer == SeatAnswer::Seated) {
                TellSeats(SeatNews::Kind::Counted, *here);
            }
            if (peer.room) {
                Refuse(peer, operation, Refusal::NotAllowed, "already in a room");
            } else if (!here->state.open) {
                Refuse(peer, operation, Refusal::Closed, "room \"" + name + "\" is closed");
            } else {
                Refuse(peer, operation, Refusal::Full, "room \"" + name + "\" is full");
            }
            return;
        }
        Enter(peer, *here, false);
        if (answer != SeatAnswer::Seated) {
            // Without the fleet this process seats its own players as a lone server would, and the fleet
            // counts the seat once it hears of it.
            TellSeats(SeatNews::Kind::Counted, *here, request.ticket);
        }
        return;
    }
    if (here != nullptr) {
        // A count sent while this seat was asked for had it taken: counted again without it.
        TellSeats(SeatNews::Kind::Counted, *here);
    }
    if (request.options.matchmaking) {
        // No seat there after all: the search is seated in another room of its kind, or makes one.
        if (Room* room = here != nullptr ? here : RemoteRoom(request.roomKey)) {
            room->passedByUntil = now + kPassedBy;
        }
        CreateRoom(peer, std::move(request.name), std::move(request.options), operation);
        return;
    }
    switch (answer) {
        case SeatAnswer::Full:
            Refuse(peer, operation, Refusal::Full, "room \"" + name + "\" is full");
            return;
        case SeatAnswer::Closed:
            Refuse(peer, operation, Refusal::Closed, "room \"" + name + "\" is closed");
            return;
        default:
            break;
    }
    if (here != nullptr || request.owner.empty()) {
        // The fleet holds this process's name as another's: this process was taken for gone meanwhile.
        Refuse(peer, operation, Refusal::NotAllowed, kUnreached);
        return;
    }
    if (operation == MessageType::JoinOrCreateRoom) {
        // The room has gone with its process or ended: the name is free to make it anew.
        if (Room* remote = RemoteRoom(request.roomKey)) {
            Lobby& lobby = *remote->lobby;
            TakeOffLobby(*remote);
            remoteRooms.erase(request.roomKey);
            MaybeDeleteLobby(lobby);
        }
        CreateRoom(peer, std::move(request.name), std::move(request.options), operation);
        return;
    }
    Refuse(peer, operation, Refusal::NotFound, "no room named \"" + name + "\"");
}

void RoomCore::Impl::TellSeats(SeatNews::Kind kind, const Room& room, const std::string& ticket) {
    if (fleet == nullptr || !room.owner.empty()) {
        return;
    }
    SeatNews news;
    news.kind = kind;
    news.roomKey = room.key;
    news.capacity = Capacity(room.state);
    news.open = room.state.open;
    news.seated = static_cast<std::int32_t>(room.members.size()) + room.seatsAsked;
    news.ticket = ticket;
    fleet->TellSeats(news);
}

bool RoomCore::Impl::Waiting(Peer& peer, MessageType operation) {
    if (peer.fleetRequest == 0) {
        return false;
    }
    Refuse(peer, operation, Refusal::NotAllowed, "a room request is under way");
    return true;
}

// One request a connection at a time waits on the fleet, so a client costs the shared state at most one
// question per answer it gets.
void RoomCore::Impl::AskFleet(Peer& peer, MessageType operation, std::string name, RoomOptions options,
                              bool claim) {
    const std::uint64_t id = nextFleetRequest++;
    peer.fleetRequest = id;
    std::string key = RoomKey(peer.version, name);
    fleetRequests.emplace(id, FleetRequest{peer.id, operation, std::move(name), std::move(options), claim});
    fleet->AskName(id, key, claim);
}

void RoomCore::Impl::JoinElsewhere(Peer& peer, const std::string& name, MessageType operation) {
    if (Room* remote = RemoteRoom(RoomKey(peer.version, name))) {
        // Whether it still takes a player is for the fleet to say.
        HoldThere(peer, operation, remote->owner, name, name, {});
        return;
    }
    // Made a moment ago, or unlisted: the fleet knows where.
    AskFleet(peer, operation, name, {}, false);
}

void RoomCore::Impl::OnNameAnswered(std::uint64_t id, const NameAnswer& answer) {
    auto it = fleetRequests.find(id);
    if (it == fleetRequests.end() || it->second.seat) {
        return;
    }
    FleetRequest request = std::move(it->second);
    fleetRequests.erase(it);
    auto found = peers.find(request.peer);
    if (found == peers.end() || found->second->fleetRequest != id) {
        return;
    }
    Peer& peer = *found->second;
    peer.fleetRequest = 0;
    const MessageType operation = request.operation;
    if (!answer.reached) {
        Refuse(peer, operation, Refusal::NotAllowed, "the room fleet cannot be reached now");
        return;
    }
    const std::string key = RoomKey(peer.version, request.name);
    const bool elsewhere = !answer.owner.empty() && answer.owner != fleet->Address();
    if (!request.claim) {
        if (elsewhere) {
            HoldThere(peer, operation, answer.owner, request.name, request.name, {});
        } else if (rooms.contains(key)) {
            JoinRoom(peer, request.name, operation);
        } else {
            Refuse(peer, operation, Refusal::NotFound, "no room named \"" + request.name + "\"");
        }
        return;
    }
    if (elsewhere) {
        if (operation == MessageType::JoinOrCreateRoom) {
            std::string name = request.name;
            HoldThere(peer, operation, answer.owner, name, std::move(request.name),
                      std::move(request.options));
        } else if (request.options.matchmaking) {
            // A search's own name gives way to one the server makes.
            CreateRoom(peer, {}, std::move(request.options), operation);
        } else {
            Refuse(peer, operation, Refusal::NameTaken, "a room named \"" + request.name + "\" exists");
        }
        return;
    }
    if (rooms.contains(key)) {
        // Another request of this process made the room meanwhile.
        if (operation == MessageType::JoinOrCreateRoom) {
            JoinRoom(peer, request.name, operation);
        } else if (request.options.matchmaking) {
            CreateRoom(peer, {}, std::move(request.options), operation);
        } else {
            Refuse(peer, operation, Refusal::NameTaken, "a room named \"" + request.name + "\" exists");
        }
        return;
    }
    // Claimed now, or held by this process already for a room that has gone since.
    claimedKey = key;
    CreateRoom(peer, std::move(request.name), std::move(request.options), operation);
    claimedKey.clear();
}

void RoomCore::Impl::SetRemoteRooms(std::vector<FleetProcess> processes) {
    std::unordered_map<std::string, std::unique_ptr<Room>> next;
    for (auto& process : processes) {
        for (auto& seen : process.rooms) {
            std::string key = RoomKey(seen.version, seen.name);
            // A room of this process wins over a stale entry of another; two entries of one name keep the
            // first.
            if (rooms.contains(key) || next.contains(key)) {
                continue;
            }
            Lobby& lobby = GetLobby(seen.version, seen.lobby);
            auto old = remoteRooms.find(key);
            std::unique_ptr<Room> room;
            if (old != remoteRooms.end() && old->second->lobby == &lobby &&
                old->second->owner == process.address && old->second->state.listed == seen.listed &&
                old->second->matchmaking == seen.matchmaking) {
                room = std::move(old->second);
                remoteRooms.erase(old);
                if (room->remotePlayers != seen.players || room->state.open != seen.open ||
                    room->state.maxPlayers != seen.maxPlayers || room->state.properties != seen.properties) {
                    room->remotePlayers = seen.players;
                    room->state.open = seen.open;
                    room->state.maxPlayers = seen.maxPlayers;
                    room->state.properties = std::move(seen.properties);
                    MarkDirty(*room);
                }
            } else {
                room = std::make_unique<Room>();
                room->key = key;
                room->version = seen.version;
                room->state.name = seen.name;
                room->state.maxPlayers = seen.maxPlayers;
                room->state.open = seen.open;
                room->state.listed = seen.listed;
                room->state.properties = std::move(seen.properties);
                room->lobby = &lobby;
                room->order = nextOrder++;
                room->matchmaking = seen.matchmaking;
                room->owner = process.address;
                room->remotePlayers = seen.players;
                ++lobby.rooms;
                if (room->state.listed) {
                    lobby.listed.emplace(room->order, room.get());
                }
                if (room->matchmaking) {
                    lobby.matchmaking.emplace(room->order, room.get());
                }
                MarkDirty(*room);
            }
            next.emplace(std::move(key), std::move(room));
        }
    }
    // What is left has gone from the fleet (its process stopped or died, or the room ended).
    for (auto& [key, room] : remoteRooms) {
        TakeOffLobby(*room);
    }
    remoteRooms = std::move(next);
    // Lobbies left with neither rooms nor members go (as do any made for entries that were skipped).
    for (auto it = lobbies.begin(); it != lobbies.end();) {
        Lobby& lobby = *it->second;
        ++it;
        MaybeDeleteLobby(lobby);
    }
}

// ---- the interface ----

void RoomCore::JoinFleet(FleetLink& link) {
    impl_->fleet = &link;
}

void RoomCore::SetFleetRooms(std::vector<FleetProcess> others) {
    impl_->SetRemoteRooms(std::move(others));
    impl_->AfterMessage(impl_->lastLobbyUpdate);
}

void RoomCore::NameAnswered(std::uint64_t request, const NameAnswer& answer) {
    impl_->OnNameAnswered(request, answer);
    impl_->AfterMessage(impl_->lastLobbyUpdate);
}

void RoomCore::SeatAnswered(std::uint64_t request, SeatAnswer answer) {
    impl_->OnSeatAnswered(request, answer);
    impl_->AfterMessage(impl_->lastLobbyUpdate);
}

std::vector<FleetRoom> RoomCore::OwnRooms() const {
    std::vector<FleetRoom> own;
    own.reserve(impl_->rooms.size());
    for (const auto& [key, room] : impl_->rooms) {
        FleetRoom entry;
        entry.version = room->version;
        entry.lobby = room->lobby->id;
        entry.name = room->state.name;
        entry.players = Seated(*room);
        entry.maxPlayers = room->state.maxPlayers;
        entry.open = room->state.open;
        entry.listed = room->state.listed;
        entry.matchmaking = room->matchmaking;
        entry.properties = impl_->EntryOf(*room).properties;
        own.push_back(std::move(entry));
    }
    return own;
}

std::uint64_t RoomCore::OwnChanges() const {
    return impl_->ownChanges;
}

}  // namespace net::room
