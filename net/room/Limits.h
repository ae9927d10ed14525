#pragma once

#include <cstddef>
#include <cstdint>

namespace net::room {

// What the room service accepts from a client. Everything a client can make the server keep is bounded by
// one of these, so no client can grow the server's memory without bound.
inline constexpr std::size_t kMaxFrameBytes =
    std::size_t{64} * 1024;  // payload bytes after the 4-byte length
inline constexpr std::size_t kFrameHeaderBytes = 4;
inline constexpr std::size_t kMaxNameBytes = 64;  // versions, lobby, room, player, call, prefab, scene, keys
// Buffered calls and objects per room: what a duel needs with room to spare (25 questions buffer some 160
// calls of a few dozen bytes, and a device flooded with 500 plays on), and one frame of the largest size.
inline constexpr std::size_t kMaxBufferedCalls = 600;  // per room
inline constexpr std::size_t kMaxBufferedBytes =
    std::size_t{64} * 1024;  // per room, calls and objects together
inline constexpr std::size_t kMaxObjectsPerRoom = 1000;
inline constexpr std::size_t kMaxObjectsPerActor = 999;     // identifiers actor x 1000 + 1 ... + 999
inline constexpr std::size_t kMaxArguments = 32;            // per remote call
inline constexpr std::size_t kMaxArrayLength = 4096;        // elements of one integer array
inline constexpr std::size_t kMaxProperties = 32;           // custom properties of a room
inline constexpr std::size_t kMaxPropertyBytes = 4096;      // a room's custom properties, encoded
inline constexpr std::int32_t kMaxPlayersPerRoom = 64;      // the cap when a room asks for no limit
inline constexpr std::int32_t kMaxActorNumber = 2'000'000;  // actor x 1000 + 999 stays a 32-bit integer
inline constexpr std::int32_t kObjectIdsPerActor = 1000;    // identifiers below 1000 are scene objects

}  // namespace net::room
