#pragma once

#include <cstdint>

#include "net/room/Frame.h"

namespace net::room {

using PeerId = std::uint64_t;

// What the room core needs of a transport. Both calls come from inside the core's own calls and must not
// call back into the core: queue the frame or the close and act on it afterwards.
class Outbox {
public:
    virtual ~Outbox() = default;
    virtual void Send(PeerId peer, const Frame& frame) = 0;
    // The core has let the peer go and forgotten it: send what is queued for it, then close the connection.
    virtual void Close(PeerId peer) = 0;
    // The core has more to send the peer once it has read what is queued (the rest of a room list): call
    // RoomCore::Drained(peer) when everything queued for it now has been written, or at once if nothing
    // is; never from inside the core's own calls. A peer that is closed meanwhile need not be told.
    virtual void NotifyWhenDrained(PeerId peer) = 0;
};

}  // namespace net::room
