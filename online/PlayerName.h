#pragma once

#include "engine/Component.h"
#include "engine/Sequence.h"

namespace sdk::room {
struct RemoteCall;
}

namespace tallyra {

class NetworkIdentity;

// The presence behaviour of a duel's networked "Player" objects, on every copy: once a device has seen
// both players' presence objects start, the first player's asks the master client for the shared quiz
// canvas; the second player's asks again after 7 seconds wherever the canvas has not come.
//
// The two players are told apart by their owners' order in the room's player list (first and second), so
// a room whose actor numbers moved on still starts its duel; the objects are still named "View" followed
// by their identifiers.
class PlayerName : public engine::Component {
public:
    void Awake() override;
    void Start() override;
    void Update() override;

    // Only the master client receives it: makes the shared quiz canvas, unless one was made already.
    void InstantiateCanvas();
    engine::Sequence CreateCanvasWithDelay();

private:
    // 1 or 2 by the owner's place in the room; 0 when the owner is not (or no longer) in it.
    int PlayerNumber() const;
    void Receive(const sdk::room::RemoteCall& call);

    NetworkIdentity* identity_ = nullptr;
};

}  // namespace tallyra
