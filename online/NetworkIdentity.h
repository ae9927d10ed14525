#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

#include "engine/Component.h"
#include "sdk/room/RoomTypes.h"

namespace tallyra {

// The network identity of a networked object: its view identifier, its owner, and the remote calls that
// reach this device's copy. Calls that come before the object's behaviour is ready (a buffered call in
// the same delivery as the object itself) wait here until Bind; the wait is bounded, so a flood from a
// peer only costs log lines.
class NetworkIdentity : public engine::Component {
public:
    using Handler = std::function<void(const sdk::room::RemoteCall& call)>;

    static constexpr std::size_t kMaxWaitingCalls = 64;

    void Awake() override;
    void OnDestroy() override;

    // From now on calls go to `handler`; those that waited are handed over first, in order.
    void Bind(Handler handler);
    // A remote call through this object to a target group; false (with a log line) when it cannot be sent.
    bool Call(const std::string& name, sdk::room::Target target, sdk::room::Arguments arguments = {});

    int viewId = 0;
    int owner = 0;  // the actor who made it
    bool mine = false;

private:
    void Receive(const sdk::room::RemoteCall& call);

    Handler handler_;
    std::deque<sdk::room::RemoteCall> waiting_;
    bool registered_ = false;
};

}  // namespace tallyra
