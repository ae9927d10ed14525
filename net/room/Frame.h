#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace net::room {

// One encoded message as it goes on the wire: a 4-byte big-endian payload length, then the MessagePack
// payload. Shared, so a message relayed to a whole room or lobby is encoded once.
using Frame = std::shared_ptr<const std::vector<std::uint8_t>>;

}  // namespace net::room
