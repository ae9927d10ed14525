// The room core as one process of a fleet: the other processes' rooms in this one's lobbies, names
// claimed through the fleet, and requests for rooms elsewhere answered with a redirect.
#include "net/room/RoomCoreImpl.h"

namespace net::room {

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

void RoomCore::Impl::EnterOrRedirect(Peer& peer, Room& room, MessageType operation) {
    if (room.owner.empty()) {
        Enter(peer, room, false);
    } else {
        Redirect(peer, operation, room.owner, room.state.name);
    }
}

// A client that cannot follow is told the room is not here, as a lone server would.
void RoomCore::Impl::Redirect(Peer& peer, MessageType operation, const std::string& address,
                              const std::string& name) {
    if (!peer.followsRedirects) {
        Refuse(peer, operation, Refusal::NotFound, "room \"" + name + "\" is on another server");
        return;
    }
    Send(peer, msg::Redirect{operation, address, name});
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
        // Whether it still takes a player is for its own process to say.
        Redirect(peer, operation, remote->owner, name);
        return;
    }
    // Made a moment ago, or unlisted: the fleet knows where.
    AskFleet(peer, operation, name, {}, false);
}

void RoomCore::Impl::OnNameAnswered(std::uint64_t id, const NameAnswer& answer) {
    auto it = fleetRequests.find(id);
    if (it == fleetRequests.end()) {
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
            Redirect(peer, operation, answer.owner, request.name);
        } else if (rooms.contains(key)) {
            JoinRoom(peer, request.name, operation);
        } else {
            Refuse(peer, operation, Refusal::NotFound, "no room named \"" + request.name + "\"");
        }
        return;
    }
    if (elsewhere) {
        if (operation == MessageType::JoinOrCreateRoom) {
            Redirect(peer, operation, answer.owner, request.name);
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
