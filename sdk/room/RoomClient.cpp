/*
 * Turns the game's calls into messages for the room service and keeps the local state that its
 * queries read. A request is checked first against the connection state and then against the
 * limits on names and sizes; only when both pass is state changed and a message sent, so a refused
 * request leaves a log line and nothing else. In the other direction, the transport's callbacks
 * are wrapped as events, tagged with a connection number and passed to Impl::Deliver. Moves
 * between lobby and room set a Joining or Leaving state before sending, which blocks a second such
 * move until the state changes again.
 */
#include "sdk/room/RoomClient.h"

#include <algorithm>
#include <chrono>

#include "net/room/Limits.h"
#include "net/room/Utf8.h"
#include "sdk/room/RoomClientImpl.h"

namespace sdk::room {
namespace msg = net::room::msg;
namespace {

// Why a name cannot be sent, or nothing.
std::string NameProblem(const std::string& name, const char* what, bool mayBeEmpty) {
    // Nick names, lobby names and the room name of CreateRoom may be empty; the other names
    // checked here may not.
    if (!mayBeEmpty && name.empty()) {
        return std::string("empty ") + what;
    }
    // The limit counts bytes, not characters: an "é" stored as two UTF-8 bytes counts as two.
    if (name.size() > net::room::kMaxNameBytes) {
        return std::string(what) + " above " + std::to_string(net::room::kMaxNameBytes) + " bytes";
    }
    if (!net::room::IsValidUtf8(name)) {
        return std::string(what) + " is not UTF-8";
    }
    // An empty string means the name can be sent; callers test the result with empty().
    return {};
}

// Returns the first problem found, or an empty string. This checks the number of arguments, the
// encoding of texts and the length of integer arrays; the size of them all together is known only
// once Call has encoded the message.
std::string ArgumentsProblem(const Arguments& arguments) {
    if (arguments.size() > net::room::kMaxArguments) {
        return "more than " + std::to_string(net::room::kMaxArguments) + " arguments";
    }
    for (const auto& argument : arguments) {
        if (const auto* text = std::get_if<std::string>(&argument); text && !net::room::IsValidUtf8(*text)) {
            return "a text argument is not UTF-8";
        }
        if (const auto* numbers = std::get_if<std::vector<std::int32_t>>(&argument);
            numbers && numbers->size() > net::room::kMaxArrayLength) {
            return "an integer array above " + std::to_string(net::room::kMaxArrayLength) + " elements";
        }
    }
    return {};
}

// Same convention as NameProblem. A maximum of 0 players passes, only negative values are refused.
// SetRoomProperties uses this too, with options in which only the properties are filled in.
std::string OptionsProblem(const RoomOptions& options) {
    if (options.maxPlayers < 0) {
        return "a negative maximum of players";
    }
    if (options.properties.size() > net::room::kMaxProperties) {
        return "more than " + std::to_string(net::room::kMaxProperties) + " room properties";
    }
    for (const auto& [key, value] : options.properties) {
        if (auto problem = NameProblem(key, "a property name", false); !problem.empty()) {
            return problem;
        }
        if (const auto* text = std::get_if<std::string>(&value); text && !net::room::IsValidUtf8(*text)) {
            return "a property text is not UTF-8";
        }
    }
    if (options.lobby) {
        return NameProblem(options.lobby->name, "the lobby name", true);
    }
    return {};
}

}  // namespace

// ---- Impl: requests ----

bool RoomClient::Impl::Refuse(const std::string& what, const std::string& why) {
    // The result is false in each case, so that a method returning bool can log and refuse in one
    // statement. Instantiate and LoadScene return something else and ignore it.
    log.Warning("Room service: " + what + " not sent: " + why);
    return false;
}

// The first test reads welcomed and not state, so it also passes while a lobby or room is being
// joined; callers that need a narrower set of states test that themselves. With needRoom the state
// must be exactly InRoom, so a client that is LeavingRoom is refused.
bool RoomClient::Impl::CanRequest(const char* what, bool needRoom) {
    if (!welcomed) {
        return Refuse(what, std::string("not connected (") + ConnectionStateName(state) + ")");
    }
    if (needRoom && state != ConnectionState::InRoom) {
        return Refuse(what, std::string("not in a room (") + ConnectionStateName(state) + ")");
    }
    return true;
}

// Without a transport the message is dropped with no log line.
void RoomClient::Impl::SendMessage(const net::room::ClientMessage& message) {
    if (transport) {
        transport->Send(net::room::Encode(message));
    }
}

// A factory in current takes precedence over transports; Connect clears current so that a new
// session starts from transports again.
void RoomClient::Impl::OpenTransport() {
    transport = current ? current() : transports();
    // Each handler keeps its own copy of this number, so an event from an earlier connection can
    // be told from one of the connection that replaced it.
    std::uint64_t id = ++connection;
    // The handlers are handed to the transport and may be called late. A weak pointer keeps them
    // from holding Impl alive after its RoomClient is gone; their events are then dropped.
    std::weak_ptr<Impl> weak = shared_from_this();
    auto deliver = [weak, id](TransportEvent::Kind kind, std::vector<std::uint8_t> payload,
                              std::string reason) {
        if (auto impl = weak.lock()) {
            impl->Deliver({kind, id, std::move(payload), std::move(reason)});
        }
    };
    Transport::Handler handler;
    handler.opened = [deliver] { deliver(TransportEvent::Kind::Opened, {}, {}); };
    handler.failed = [deliver](const std::string& reason) {
        deliver(TransportEvent::Kind::Failed, {}, reason);
    };
    handler.received = [deliver](std::vector<std::uint8_t> payload) {
        deliver(TransportEvent::Kind::Received, std::move(payload), {});
    };
    handler.closed = [deliver](const std::string& reason) {
        deliver(TransportEvent::Kind::Closed, {}, reason);
    };
    transport->Open(std::move(handler));
}

void RoomClient::Impl::CloseTransport() {
    // Moves on before Close, so that whatever the transport reports while closing already carries
    // an outdated number.
    ++connection;
    if (transport) {
        transport->Close();
        transport.reset();
    }
}

// Forgets what belongs to one session. The nick name, views, listeners, clock and rejoin window
// are left in place for the next one, and the transport is not touched: callers close or open it
// themselves.
void RoomClient::Impl::ResetSession() {
    state = ConnectionState::Disconnected;
    welcomed = false;
    goodbyeCause = DisconnectCause::None;
    lobby.reset();
    roomList.clear();
    room.reset();
    localActor = 0;
    roomScene.clear();
    sceneRequests = 0;
    loadedScene.clear();
    objects.clear();
    rejoinToken.clear();
    rejoinCause = DisconnectCause::None;
    redirected.reset();
}

// Keeps the options of the latest request and restarts the count of redirects, so that hops of an
// earlier request do not count against this one.
void RoomClient::Impl::BeginRoomRequest(const RoomOptions& options) {
    requestOptions = options;
    redirectHops = 0;
}

void RoomClient::Impl::LoadSceneHere(const std::string& name) {
    // Recorded even when there is no loader, and before the loader runs, so that code called from
    // LoadScene already finds the new name.
    loadedScene = name;
    if (!sceneLoader) {
        log.Warning("Room service: no scene loader; scene " + name + " not loaded");
        return;
    }
    sceneLoader->LoadScene(name);
}

// ---- RoomClient ----

RoomClient::RoomClient(engine::MainThreadQueue& queue, engine::Log& log, TransportFactory transports)
    : impl_(std::make_shared<Impl>(queue, log, std::move(transports))) {
    // The steady clock does not jump when the system time is changed, which suits measuring
    // intervals.
    impl_->now = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

// A client that goes leaves its room on purpose: no seat is kept for it.
RoomClient::~RoomClient() {
    // The message has to go out before the transport is closed. Listeners are not told anything
    // here.
    if (impl_->state == ConnectionState::InRoom) {
        impl_->SendMessage(msg::LeaveRoom{});
    }
    impl_->CloseTransport();
}

// Only stored; Connect checks its length and encoding.
void RoomClient::SetNickName(std::string name) {
    impl_->nickName = std::move(name);
}

const std::string& RoomClient::NickName() const {
    return impl_->nickName;
}

bool RoomClient::Connect(const std::string& gameVersion) {
    Impl& s = *impl_;
    if (s.state != ConnectionState::Disconnected) {
        return s.Refuse("connect", std::string("already ") + ConnectionStateName(s.state));
    }
    if (auto problem = NameProblem(gameVersion, "game version", false); !problem.empty()) {
        return s.Refuse("connect", problem);
    }
    if (auto problem = NameProblem(s.nickName, "nick name", true); !problem.empty()) {
        return s.Refuse("connect", problem);
    }
    // Comes after the checks, so a refused Connect changes nothing, and before the state is set,
    // because ResetSession puts it back to Disconnected.
    s.ResetSession();
    s.current = nullptr;
    s.gameVersion = gameVersion;
    s.state = ConnectionState::Connecting;
    s.log.Info("Room service: connecting with game version " + gameVersion);
    // Opened last, so that the state is already Connecting if the transport reports something at
    // once.
    s.OpenTransport();
    return true;
}

void RoomClient::Disconnect() {
    Impl& s = *impl_;
    if (s.state == ConnectionState::Disconnected) {
        return;
    }
    if (s.state == ConnectionState::InRoom) {
        s.SendMessage(msg::LeaveRoom{});
    }
    // Order matters: LeaveRoom needs the open transport, and ResetSession then clears the state
    // that decided whether to send it.
    s.CloseTransport();
    s.ResetSession();
    s.log.Info("Room service: disconnected");
    // Posted and not called directly, so that listeners hear of it between frames and not inside
    // the game's own call to Disconnect. If the client is destroyed before the queue runs, nobody
    // is told.
    std::weak_ptr<Impl> weak = impl_;
    s.queue.Post([weak] {
        if (auto impl = weak.lock()) {
            impl->Tell([](RoomListener& l) { l.OnDisconnected(DisconnectCause::ClientDisconnect); });
        }
    });
}

void RoomClient::SetRedirects(RedirectTransports transports) {
    impl_->redirects = std::move(transports);
}

void RoomClient::SetRejoinWindow(double seconds, double retrySeconds) {
    impl_->rejoinWindow = seconds;
    impl_->rejoinRetry = retrySeconds;
}

void RoomClient::SetClock(std::function<double()> now) {
    impl_->now = std::move(now);
}

ConnectionState RoomClient::State() const {
    return impl_->state;
}

const char* RoomClient::StateName() const {
    return ConnectionStateName(impl_->state);
}

bool RoomClient::IsConnected() const {
    // Reads welcomed and not state, so it stays true while a join or leave requested here waits
    // for its answer.
    return impl_->welcomed;
}

bool RoomClient::InLobby() const {
    return impl_->state == ConnectionState::InLobby;
}

bool RoomClient::InRoom() const {
    return impl_->state == ConnectionState::InRoom;
}

bool RoomClient::JoinLobby(const LobbyId& lobby) {
    Impl& s = *impl_;
    if (!s.CanRequest("join lobby", false)) {
        return false;
    }
    // A client in one lobby may ask for another without leaving the first.
    if (s.state != ConnectionState::ConnectedToMaster && s.state != ConnectionState::InLobby) {
        return s.Refuse("join lobby", std::string("not possible while ") + ConnectionStateName(s.state));
    }
    if (auto problem = NameProblem(lobby.name, "lobby name", true); !problem.empty()) {
        return s.Refuse("join lobby", problem);
    }
    s.state = ConnectionState::JoiningLobby;
    s.SendMessage(msg::JoinLobby{lobby});
    return true;
}

bool RoomClient::LeaveLobby() {
    Impl& s = *impl_;
    if (s.state != ConnectionState::InLobby) {
        return s.Refuse("leave lobby", "not in a lobby");
    }
    // Unlike LeaveRoom, this leaves the state alone, so InLobby() is still true right after the
    // call.
    s.SendMessage(msg::LeaveLobby{});
    return true;
}

const std::vector<RoomInfo>& RoomClient::RoomList() const {
    return impl_->roomList;
}

namespace {

// The states from which a room can be entered, shared by the three requests below. JoiningRoom is
// not among them, so one room request has to be settled before the next.
bool CanEnterRoom(RoomClient::Impl& s, const char* what) {
    if (!s.CanRequest(what, false)) {
        return false;
    }
    if (s.state != ConnectionState::ConnectedToMaster && s.state != ConnectionState::InLobby) {
        return s.Refuse(what, std::string("not possible while ") + ConnectionStateName(s.state));
    }
    return true;
}

}  // namespace

bool RoomClient::CreateRoom(const std::string& name, const RoomOptions& options) {
    Impl& s = *impl_;
    if (!CanEnterRoom(s, "create room")) {
        return false;
    }
    auto problem = NameProblem(name, "room name", true);
    if (problem.empty()) {
        problem = OptionsProblem(options);
    }
    if (!problem.empty()) {
        return s.Refuse("create room", problem);
    }
    // Set before the message goes out: a transport may bring the answer during the send, and a
    // later assignment would overwrite the state that answer led to.
    s.state = ConnectionState::JoiningRoom;
    s.BeginRoomRequest(options);
    s.SendMessage(msg::CreateRoom{name, options});
    return true;
}

bool RoomClient::JoinRoom(const std::string& name) {
    Impl& s = *impl_;
    if (!CanEnterRoom(s, "join room")) {
        return false;
    }
    if (auto problem = NameProblem(name, "room name", false); !problem.empty()) {
        return s.Refuse("join room", problem);
    }
    s.state = ConnectionState::JoiningRoom;
    // Empty options replace those of an earlier create request, which have no meaning for a plain
    // join.
    s.BeginRoomRequest({});
    s.SendMessage(msg::JoinRoom{name});
    return true;
}

bool RoomClient::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
    Impl& s = *impl_;
    if (!CanEnterRoom(s, "join or create room")) {
        return false;
    }
    auto problem = NameProblem(name, "room name", false);
    if (problem.empty()) {
        problem = OptionsProblem(options);
    }
    if (!problem.empty()) {
        return s.Refuse("join or create room", problem);
    }
    s.state = ConnectionState::JoiningRoom;
    s.BeginRoomRequest(options);
    s.SendMessage(msg::JoinOrCreateRoom{name, options});
    return true;
}

bool RoomClient::LeaveRoom() {
    Impl& s = *impl_;
    if (!s.CanRequest("leave room", true)) {
        return false;
    }
    // From here on CurrentRoom() gives nothing and LocalActor() gives 0, although the room's data
    // is still held.
    s.state = ConnectionState::LeavingRoom;
    s.SendMessage(msg::LeaveRoom{});
    return true;
}

const Room* RoomClient::CurrentRoom() const {
    // The pointer leads into the client's own state; ask again rather than keep it, since leaving
    // or disconnecting ends its use.
    return impl_->state == ConnectionState::InRoom && impl_->room ? &*impl_->room : nullptr;
}

int RoomClient::LocalActor() const {
    return impl_->state == ConnectionState::InRoom ? impl_->localActor : 0;
}

bool RoomClient::IsMasterClient() const {
    return impl_->state == ConnectionState::InRoom && impl_->room && impl_->room->master == impl_->localActor;
}

bool RoomClient::SetRoomOpen(bool open) {
    Impl& s = *impl_;
    if (!s.CanRequest("set room open", true)) {
        return false;
    }
    // IsMasterClient is true only when room holds a value, which is what allows the access to
    // s.room below.
    if (!IsMasterClient()) {
        return s.Refuse("set room open", "only the master client opens or closes the room");
    }
    // Read back at once; the server's answer to every member settles concurrent changes in its order.
    s.room->open = open;
    s.SendMessage(msg::SetRoomOpen{open});
    return true;
}

bool RoomClient::SetRoomProperties(const Properties& properties) {
    Impl& s = *impl_;
    if (!s.CanRequest("set room properties", true)) {
        return false;
    }
    if (!IsMasterClient()) {
        return s.Refuse("set room properties", "only the master client changes the room's properties");
    }
    // Wrapped in default options to reuse OptionsProblem. The limit on properties is therefore
    // applied to the entries of this change.
    RoomOptions check;
    check.properties = properties;
    if (auto problem = OptionsProblem(check); !problem.empty()) {
        return s.Refuse("set room properties", problem);
    }
    // A merge, not a replacement: setting {a: 2} on a room with {a: 1, b: 5} gives {a: 2, b: 5}.
    for (const auto& [key, value] : properties) {
        s.room->properties.insert_or_assign(key, value);
    }
    s.SendMessage(msg::SetRoomProperties{properties});
    return true;
}

bool RoomClient::Call(int viewId, const std::string& name, Target target, Arguments arguments) {
    Impl& s = *impl_;
    std::string what = "call " + name;
    if (!s.CanRequest(what.c_str(), true)) {
        return false;
    }
    auto problem = NameProblem(name, "call name", false);
    if (problem.empty()) {
        problem = ArgumentsProblem(arguments);
    }
    // Only the sign is checked; the view need not be registered on this device for the call to be
    // sent.
    if (problem.empty() && viewId <= 0) {
        problem = "object identifier " + std::to_string(viewId) + " is not positive";
    }
    if (!problem.empty()) {
        return s.Refuse(what, problem);
    }
    // The arguments are copied into the message because RunCall may still need them below.
    auto frame = net::room::Encode(net::room::ClientMessage{msg::Call{viewId, target, name, arguments}});
    // The size without the frame header may be at most kMaxFrameBytes - 16; one byte more is
    // refused.
    if (frame->size() - net::room::kFrameHeaderBytes > net::room::kMaxFrameBytes - 16) {
        return s.Refuse(what, "arguments too large for one message");
    }
    // Sent directly and not through SendMessage, because the size check has already encoded the
    // frame.
    s.transport->Send(frame);
    // Runs after the send, so that calls made from inside the handler go out behind this one and
    // not ahead of it.
    if (net::room::SenderRunsAtOnce(target)) {
        s.RunCall({viewId, name, std::move(arguments), s.localActor});
    }
    return true;
}

void RoomClient::RegisterView(int viewId, CallHandler handler) {
    // A second registration for the same identifier replaces the first handler.
    impl_->views[viewId] = std::move(handler);
}

void RoomClient::UnregisterView(int viewId) {
    impl_->views.erase(viewId);
}

bool RoomClient::HasView(int viewId) const {
    return impl_->views.contains(viewId);
}

void RoomClient::SetNetworkObjectHost(NetworkObjectHost* host) {
    // The pointer is not owned: the host must outlive its use here, or be replaced with null
    // first.
    impl_->host = host;
}

int RoomClient::Instantiate(const std::string& prefab, const Vector3& position, const Quaternion& rotation,
                            int group) {
    Impl& s = *impl_;
    std::string what = "instantiate " + prefab;
    if (!s.CanRequest(what.c_str(), true)) {
        return 0;
    }
    if (auto problem = NameProblem(prefab, "prefab name", false); !problem.empty()) {
        s.Refuse(what, problem);
        return 0;
    }
    // Each actor has its own block of identifiers, so devices can pick them without asking the
    // server. With blocks of 1000, actor 3 uses 3001 to 3999.
    int base = s.localActor * net::room::kObjectIdsPerActor;
    int viewId = 0;
    // One try for each identifier of the block, so the loop ends even when all are taken.
    for (int tries = 0; tries < net::room::kObjectIdsPerActor - 1 && viewId == 0; ++tries) {
        int candidate = base + s.nextObject;
        // Runs from 1 to 999 and round again: 1 gives 2, 999 gives 1, and 0 does not occur. It
        // advances past taken identifiers too, so one that was just freed is not reused until the
        // count comes round to it.
        s.nextObject = s.nextObject % (net::room::kObjectIdsPerActor - 1) + 1;
        if (!s.objects.contains(candidate)) {
            viewId = candidate;
        }
    }
    if (viewId == 0) {
        s.Refuse(what, "all 999 identifiers of this player are in use");
        return 0;
    }
    NetworkObject object{viewId, s.localActor, prefab, group, position, rotation, true};
    // Recorded and announced before the host is called, so that CreateNetworkObject can already
    // find the object, and calls it makes on the new view are sent after the message that creates
    // it.
    s.objects[viewId] = object;
    s.SendMessage(msg::Instantiate{viewId, prefab, group, position, rotation});
    if (s.host) {
        // The host gets the local copy, which stays valid even if it destroys the object during
        // this call.
        s.host->CreateNetworkObject(object);
    } else {
        s.log.Warning("Room service: no object host; " + prefab + " " + std::to_string(viewId) +
                      " not made here");
    }
    return viewId;
}

bool RoomClient::Destroy(int viewId) {
    Impl& s = *impl_;
    if (!s.CanRequest("destroy", true)) {
        return false;
    }
    auto it = s.objects.find(viewId);
    if (it == s.objects.end()) {
        return s.Refuse("destroy " + std::to_string(viewId), "no such networked object");
    }
    // The owner and the master client may destroy an object; for others nothing is sent.
    if (!it->second.mine && !IsMasterClient()) {
        return s.Refuse("destroy " + std::to_string(viewId), "the object is another player's");
    }
    s.SendMessage(msg::Destroy{viewId});
    // Removed here at once, without waiting for the server. The iterator must not be used after
    // this.
    s.RemoveObject(viewId);
    return true;
}

const NetworkObject* RoomClient::FindNetworkObject(int viewId) const {
    auto it = impl_->objects.find(viewId);
    // Points at the stored entry, so it must not be kept beyond the object's removal.
    return it == impl_->objects.end() ? nullptr : &it->second;
}

void RoomClient::SetSceneLoader(SceneLoader* loader) {
    impl_->sceneLoader = loader;
}

void RoomClient::SetAutomaticallySyncScene(bool on) {
    // Turning this on sends and loads nothing by itself.
    impl_->autoSyncScene = on;
}

bool RoomClient::AutomaticallySyncScene() const {
    return impl_->autoSyncScene;
}

void RoomClient::LoadScene(const std::string& name) {
    Impl& s = *impl_;
    // Checked even when the scene is loaded only here, so a name is accepted or refused alike on
    // each device.
    if (auto problem = NameProblem(name, "scene name", false); !problem.empty()) {
        s.Refuse("load scene", problem);
        return;
    }
    if (s.state == ConnectionState::InRoom && s.autoSyncScene && IsMasterClient()) {
        // Counts only loads announced to the room; a load that stays on this device leaves it
        // unchanged.
        ++s.sceneRequests;
        s.SendMessage(msg::LoadScene{name});
    }
    // The master client loads at once too and does not wait for the server's answer.
    s.LoadSceneHere(name);
}

void RoomClient::AddListener(RoomListener* listener) {
    auto& all = impl_->listeners;
    // A listener added twice is kept once, so a single RemoveListener is enough. The pointers are
    // not owned: a listener must be removed before it is destroyed.
    if (std::find(all.begin(), all.end(), listener) == all.end()) {
        all.push_back(listener);
    }
}

void RoomClient::RemoveListener(RoomListener* listener) {
    std::erase(impl_->listeners, listener);
}

}  // namespace sdk::room
