/*
 * Packs a process's address and rooms into bytes and reads them back. Fields go by position,
 * without names, so GetRoom and DecodeFleetProcess must read the same counts and order that
 * EncodeFleetProcess writes; a change of layout has to be made on both sides, with a new
 * kFleetFormat. Decoding refuses the whole entry at the first fault and never returns part of one.
 */
#include "net/room/Fleet.h"

#include "net/room/Limits.h"
#include "net/room/PackReader.h"
#include "net/room/PackWriter.h"

namespace net::room {
namespace {

// The entry's layout; an entry of another format is not read.
constexpr std::int32_t kFleetFormat = 1;

// The chain stops at the first failed read, so on false the room may be half filled and must be
// dropped.
bool GetRoom(PackReader& in, FleetRoom& room) {
    std::int32_t lobbyType = 0;
    if (!(in.Array(10) && in.Text(room.version, kMaxNameBytes, "a game version") &&
          in.Text(room.lobby.name, kMaxNameBytes, "a lobby name") && in.Int32(lobbyType) &&
          in.Text(room.name, kMaxNameBytes, "a room name") && in.Int32(room.players) &&
          in.Int32(room.maxPlayers) && in.Bool(room.open) && in.Bool(room.listed) &&
          in.Bool(room.matchmaking) && in.Get(room.properties))) {
        return false;
    }
    // Checked while still an integer, so the cast below never makes an unknown LobbyType.
    if (lobbyType != 0 && lobbyType != 1) {
        return in.Fail("unknown lobby type");
    }
    // An empty lobby name and a maxPlayers of 0 are accepted.
    if (room.version.empty() || room.name.empty() || room.players < 0 || room.players > kMaxPlayersPerRoom ||
        room.maxPlayers < 0) {
        return in.Fail("a room out of bounds");
    }
    room.lobby.type = static_cast<LobbyType>(lobbyType);
    return true;
}

}  // namespace

std::string RoomKeyOf(const std::string& version, const std::string& name) {
    // The length keeps the pairs apart: version "1" with name "23" gives "1:123", version "12"
    // with name "3" gives "2:123".
    return std::to_string(version.size()) + ":" + version + name;
}

std::vector<std::uint8_t> EncodeFleetProcess(const FleetProcess& process) {
    PackWriter out;
    out.Array(3);
    out.Int(kFleetFormat);
    out.String(process.address);
    // Limits are not checked when writing: more than kMaxFleetRoomsPerProcess rooms, or an empty
    // address, are refused only on decoding.
    out.Array(static_cast<std::uint32_t>(process.rooms.size()));
    for (const auto& room : process.rooms) {
        out.Array(10);
        out.String(room.version);
        out.String(room.lobby.name);
        out.Int(static_cast<std::int32_t>(room.lobby.type));
        out.String(room.name);
        out.Int(room.players);
        out.Int(room.maxPlayers);
        out.Bool(room.open);
        out.Bool(room.listed);
        out.Bool(room.matchmaking);
        out.Put(room.properties);
    }
    auto payload = out.Payload();
    return {payload.begin(), payload.end()};
}

std::optional<FleetProcess> DecodeFleetProcess(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxFleetEntryBytes) {
        return std::nullopt;
    }
    PackReader in(bytes);
    FleetProcess process;
    std::int32_t format = 0;
    std::uint32_t count = 0;
    // The format is compared before the rest is read, as a different layout would be misread.
    if (!(in.Array(3) && in.Int32(format)) || format != kFleetFormat ||
        !(in.Text(process.address, kMaxAddressBytes, "an address") && in.ArrayHeader(count)) ||
        count > kMaxFleetRoomsPerProcess || process.address.empty()) {
        return std::nullopt;
    }
    // The count has passed its limit by now, so a huge claimed number cannot cause a huge
    // allocation.
    process.rooms.resize(count);
    for (auto& room : process.rooms) {
        if (!GetRoom(in, room)) {
            return std::nullopt;
        }
    }
    // Bytes left over after the last room also make the entry invalid.
    if (!in.Ok() || !in.AtEnd()) {
        return std::nullopt;
    }
    return process;
}

}  // namespace net::room
