#pragma once

#include "sdk/room/RoomTypes.h"

namespace sdk::room {

// Where networked objects become game objects. The game supplies it: it makes the object named by the
// prefab and binds the object's view with RoomClient::RegisterView.
class NetworkObjectHost {
public:
    virtual ~NetworkObjectHost() = default;
    // Our own objects come here inside RoomClient::Instantiate; other players' when they arrive.
    virtual void CreateNetworkObject(const NetworkObject& object) = 0;
    // The object left the room (its owner left, or it was destroyed): the game object goes.
    virtual void RemoveNetworkObject(int viewId) = 0;
};

}  // namespace sdk::room
