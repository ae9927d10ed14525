/*
 * Translates between the message structs and MessagePack frames, in both directions. A message is
 * one array: its type number first, then its fields by position, without names. Encode visits the
 * message variant with an encoder that writes this array into a PackWriter. Decoding opens the
 * array, picks the reading code by type, checks the field count and reads the fields, and Finish
 * then decides between message and error. A failed read sticks in the PackReader, so the reading
 * code may drop results and leave the verdict to Finish. Field order and counts must agree between
 * the encoders and the decoders.
 */
#include "net/room/Protocol.h"

#include "net/room/Limits.h"
#include "net/room/PackReader.h"
#include "net/room/PackWriter.h"

namespace net::room {

// Independent of who runs the call first: AllBufferedViaServer is buffered, yet SenderRunsAtOnce
// is false for it.
bool IsBuffered(Target target) {
    return target == Target::AllBuffered || target == Target::OthersBuffered ||
           target == Target::AllBufferedViaServer;
}

// AllBufferedViaServer is left out on purpose of the name: the sender does not count as running it
// at once, unlike AllBuffered.
bool SenderRunsAtOnce(Target target) {
    return target == Target::All || target == Target::AllBuffered;
}

const char* RefusalText(Refusal reason) {
    switch (reason) {
        case Refusal::NameTaken:
            return "name taken";
        case Refusal::Full:
            return "room full";
        case Refusal::Closed:
            return "room closed";
        case Refusal::NotFound:
            return "room not found";
        case Refusal::NotAllowed:
            return "not allowed now";
        case Refusal::Invalid:
            return "invalid message";
    }
    // Reached by numbers outside the enumerators. DecodeServerMessage casts the received reason
    // without a range check, so such a value can turn up here.
    return "refused";
}

namespace {

// ---- encoding ----

void Head(PackWriter& out, MessageType type, std::uint32_t fields) {
    // The type takes a slot of its own, hence the extra one: Ping with 1 field opens as an array
    // of 2, byte 0x92. The header is out before the fields are, so the caller must write exactly
    // the number it announced.
    out.Array(fields + 1);
    out.Int(static_cast<std::int32_t>(type));
}

// The nested array counts as a single field of whatever encloses it. JoinLobby and LobbyJoined do
// not use this form; they write name and type as two fields of the message itself.
void Put(PackWriter& out, const LobbyId& lobby) {
    out.Array(2);
    out.String(lobby.name);
    out.Int(static_cast<std::int32_t>(lobby.type));
}

void Put(PackWriter& out, const RoomOptions& options) {
    // The seven elements must stay in the order in which Get for RoomOptions reads them. This
    // writer sends the longer form, with matchmaking last, so that the first six match the shorter
    // one.
    out.Array(7);
    out.Bool(options.listed);
    out.Bool(options.open);
    out.Int(options.maxPlayers);
    out.Put(options.properties);
    out.Put(options.listedProperties);
    if (options.lobby) {
        Put(out, *options.lobby);
    } else {
        // Nil holds the place of a missing lobby. Leaving the element out would shift matchmaking
        // into its position and break the announced count.
        out.Nil();
    }
    out.Bool(options.matchmaking);
}

// Takes 16 bytes: one for the array header and five for each float32.
void Put(PackWriter& out, const Vector3& v) {
    out.Array(3);
    out.Float(v.x), out.Float(v.y), out.Float(v.z);
}

void Put(PackWriter& out, const Quaternion& q) {
    out.Array(4);
    out.Float(q.x), out.Float(q.y), out.Float(q.z), out.Float(q.w);
}

// Visitor for std::visit, with one overload per client message. The number given to Head must
// equal the values written after it, where a nested array counts as one, and must match the number
// expected in DecodeClientMessage.
struct ClientEncoder {
    PackWriter& out;
    void operator()(const msg::Hello& m) {
        Head(out, MessageType::Hello, 3);
        out.Int(m.protocolVersion);
        out.String(m.gameVersion);
        out.String(m.playerName);
    }
    void operator()(const msg::JoinLobby& m) {
        Head(out, MessageType::JoinLobby, 2);
        out.String(m.lobby.name);
        out.Int(static_cast<std::int32_t>(m.lobby.type));
    }
    void operator()(const msg::LeaveLobby&) { Head(out, MessageType::LeaveLobby, 0); }
    void operator()(const msg::CreateRoom& m) {
        Head(out, MessageType::CreateRoom, 2);
        out.String(m.name);
        Put(out, m.options);
    }
    void operator()(const msg::JoinRoom& m) {
        // An empty seat is not sent at all, and the count drops to 1. The receiver tells the two
        // forms apart by the count alone, so both tests of the seat must agree.
        Head(out, MessageType::JoinRoom, m.seat.empty() ? 1 : 2);
        out.String(m.name);
        if (!m.seat.empty()) {
            out.String(m.seat);
        }
    }
    void operator()(const msg::JoinOrCreateRoom& m) {
        // The optional seat has to be the last field, so that name and options keep their
        // positions in both forms.
        Head(out, MessageType::JoinOrCreateRoom, m.seat.empty() ? 2 : 3);
        out.String(m.name);
        Put(out, m.options);
        if (!m.seat.empty()) {
            out.String(m.seat);
        }
    }
    void operator()(const msg::LeaveRoom&) { Head(out, MessageType::LeaveRoom, 0); }
    void operator()(const msg::SetRoomOpen& m) {
        Head(out, MessageType::SetRoomOpen, 1);
        out.Bool(m.open);
    }
    void operator()(const msg::SetRoomProperties& m) {
        Head(out, MessageType::SetRoomProperties, 1);
        out.Put(m.properties);
    }
    void operator()(const msg::Call& m) {
        Head(out, MessageType::Call, 4);
        out.Int(m.viewId);
        // Enums travel as their numeric values, so renumbering Target changes what the other side
        // understands.
        out.Int(static_cast<std::int32_t>(m.target));
        out.String(m.name);
        out.Put(m.arguments);
    }
    void operator()(const msg::Instantiate& m) {
        Head(out, MessageType::Instantiate, 5);
        out.Int(m.viewId);
        out.String(m.prefab);
        out.Int(m.group);
        Put(out, m.position);
        Put(out, m.rotation);
    }
    void operator()(const msg::Destroy& m) {
        Head(out, MessageType::Destroy, 1);
        out.Int(m.viewId);
    }
    void operator()(const msg::LoadScene& m) {
        Head(out, MessageType::LoadScene, 1);
        out.String(m.name);
    }
    void operator()(const msg::Ping& m) {
        Head(out, MessageType::Ping, 1);
        // The token is an unsigned 32-bit number and Int takes 64 bits, so even 4294967295 goes
        // out as a positive value (CE FF FF FF FF).
        out.Int(m.token);
    }
    void operator()(const msg::Rejoin& m) {
        Head(out, MessageType::Rejoin, 3);
        out.String(m.room);
        out.Int(m.actor);
        out.String(m.token);
    }
    void operator()(const msg::FollowRedirects&) { Head(out, MessageType::FollowRedirects, 0); }
    void operator()(const msg::BringSeats&) { Head(out, MessageType::BringSeats, 0); }
};

// Counterpart of ClientEncoder for the messages read by DecodeServerMessage; the same agreement on
// counts and order holds.
struct ServerEncoder {
    PackWriter& out;
    void operator()(const msg::Welcome& m) {
        Head(out, MessageType::Welcome, 1);
        out.Int(m.protocolVersion);
    }
    void operator()(const msg::Goodbye& m) {
        Head(out, MessageType::Goodbye, 2);
        out.Int(static_cast<std::int32_t>(m.reason));
        out.String(m.text);
    }
    void operator()(const msg::Refused& m) {
        Head(out, MessageType::Refused, 3);
        // The operation is itself a message type number, sent next to the reason so that the
        // receiver can tell what was refused.
        out.Int(static_cast<std::int32_t>(m.operation));
        out.Int(static_cast<std::int32_t>(m.reason));
        out.String(m.text);
    }
    void operator()(const msg::LobbyJoined& m) {
        Head(out, MessageType::LobbyJoined, 2);
        out.String(m.lobby.name);
        out.Int(static_cast<std::int32_t>(m.lobby.type));
    }
    void operator()(const msg::LobbyLeft&) { Head(out, MessageType::LobbyLeft, 0); }
    void operator()(const msg::RoomList& m) {
        Head(out, MessageType::RoomList, 2);
        out.Bool(m.reset);
        // The whole list is the second field of the message, whatever its length; its entries are
        // arrays of six in their turn. An empty list is a valid field, written as 0x90.
        out.Array(static_cast<std::uint32_t>(m.entries.size()));
        for (const auto& entry : m.entries) {
            out.Array(6);
            out.String(entry.name);
            out.Int(entry.playerCount);
            out.Int(entry.maxPlayers);
            out.Bool(entry.open);
            out.Put(entry.properties);
            out.Bool(entry.removed);
        }
    }
    void operator()(const msg::RoomEntered& m) {
        // The seven fields are created, the room as a nested array, actor, master, scene, the
        // players and the rejoin token. The six room values below therefore count as one.
        Head(out, MessageType::RoomEntered, 7);
        out.Bool(m.created);
        out.Array(6);
        out.String(m.room.name);
        out.Int(m.room.maxPlayers);
        out.Bool(m.room.open);
        out.Bool(m.room.listed);
        out.Put(m.room.properties);
        out.Put(m.room.listedProperties);
        out.Int(m.actor);
        out.Int(m.master);
        out.String(m.scene);
        out.Array(static_cast<std::uint32_t>(m.players.size()));
        for (const auto& player : m.players) {
            out.Array(2);
            out.Int(player.actor);
            out.String(player.name);
        }
        // Written even when empty, unlike the seat in JoinRoom, so this encoder sends seven fields
        // in either case.
        out.String(m.rejoinToken);
    }
    void operator()(const msg::RoomLeft&) { Head(out, MessageType::RoomLeft, 0); }
    void operator()(const msg::PlayerEntered& m) {
        Head(out, MessageType::PlayerEntered, 2);
        out.Int(m.player.actor);
        out.String(m.player.name);
    }
    void operator()(const msg::PlayerLeft& m) {
        Head(out, MessageType::PlayerLeft, 2);
        out.Int(m.actor);
        out.Int(m.master);
    }
    void operator()(const msg::RoomChanged& m) {
        Head(out, MessageType::RoomChanged, 2);
        out.Bool(m.open);
        out.Put(m.properties);
    }
    void operator()(const msg::CallEvent& m) {
        Head(out, MessageType::CallEvent, 4);
        out.Int(m.sender);
        out.Int(m.viewId);
        out.String(m.name);
        out.Put(m.arguments);
    }
    void operator()(const msg::ObjectCreated& m) {
        Head(out, MessageType::ObjectCreated, 6);
        out.Int(m.owner);
        out.Int(m.viewId);
        out.String(m.prefab);
        out.Int(m.group);
        Put(out, m.position);
        Put(out, m.rotation);
    }
    void operator()(const msg::ObjectsRemoved& m) {
        Head(out, MessageType::ObjectsRemoved, 1);
        // The identifiers sit in an inner array, so the message has one field no matter how many
        // objects go.
        out.Array(static_cast<std::uint32_t>(m.viewIds.size()));
        for (std::int32_t id : m.viewIds) {
            out.Int(id);
        }
    }
    void operator()(const msg::SceneChanged& m) {
        Head(out, MessageType::SceneChanged, 2);
        out.String(m.name);
        out.Int(m.by);
    }
    void operator()(const msg::Pong& m) {
        Head(out, MessageType::Pong, 1);
        out.Int(m.token);
    }
    void operator()(const msg::PlayerAway& m) {
        Head(out, MessageType::PlayerAway, 2);
        out.Int(m.actor);
        out.Int(m.secondsLeft);
    }
    void operator()(const msg::PlayerBack& m) {
        Head(out, MessageType::PlayerBack, 1);
        out.Int(m.actor);
    }
    void operator()(const msg::Redirect& m) {
        // As with JoinRoom, an empty seat is dropped and the count says so: 3 fields without it, 4
        // with it.
        Head(out, MessageType::Redirect, m.seat.empty() ? 3 : 4);
        out.Int(static_cast<std::int32_t>(m.operation));
        out.String(m.address);
        out.String(m.room);
        if (!m.seat.empty()) {
            out.String(m.seat);
        }
    }
};

// ---- decoding ----

bool Name(PackReader& in, std::string& text, const char* what) {
    // The limit is in bytes, so names with multi-byte characters hold fewer characters. Empty text
    // is not refused here; Hello and LoadScene test for it themselves where it matters.
    return in.Text(text, kMaxNameBytes, what);
}

bool GetLobbyType(PackReader& in, LobbyType& type) {
    std::int32_t raw;
    if (!in.Int32(raw)) {
        return false;
    }
    // Checked before the cast, so that type is set to 0 or 1 or left untouched: a 2 fails the
    // read.
    if (raw != 0 && raw != 1) {
        return in.Fail("unknown lobby type " + std::to_string(raw));
    }
    type = static_cast<LobbyType>(raw);
    return true;
}

bool Get(PackReader& in, LobbyId& lobby) {
    // The chain stops at the first failed read, and the reader keeps the reason.
    return in.Array(2) && Name(in, lobby.name, "a lobby name") && GetLobbyType(in, lobby.type);
}

// Six fields from clients that know no matchmaking, seven from those that do.
bool Get(PackReader& in, RoomOptions& options) {
    std::uint32_t fields = 0;
    if (!in.ArrayHeader(fields)) {
        return false;
    }
    // Tested before reading, so that an odd count is reported as such and not as a mismatch in
    // some later field.
    if (fields != 6 && fields != 7) {
        return in.Fail("room options of " + std::to_string(fields) + " fields");
    }
    // Same order as in Put for RoomOptions. The property names are bounded both in number and in
    // length.
    if (!in.Bool(options.listed) || !in.Bool(options.open) || !in.Int32(options.maxPlayers) ||
        !in.Get(options.properties) ||
        !in.GetTexts(options.listedProperties, kMaxProperties, kMaxNameBytes, "listed property names")) {
        return false;
    }
    // Zero passes; no upper limit is applied at this point.
    if (options.maxPlayers < 0) {
        return in.Fail("negative maximum of players");
    }
    // The lobby is either nil or an array of two, so the next byte is looked at without consuming
    // it. Nil() then has to consume it, or the matchmaking flag would be read from the wrong
    // place.
    if (in.NextIsNil()) {
        in.Nil();
        options.lobby.reset();
    } else {
        // The optional needs a value before its members can be read into. If that read fails the
        // lobby stays half filled, but the reader has failed too and Finish gives out no message.
        options.lobby.emplace();
        if (!Get(in, *options.lobby)) {
            return false;
        }
    }
    // The default for the six-field form. There the flag must not be read, because the next bytes
    // no longer belong to the options: in JoinOrCreateRoom they may be the seat.
    options.matchmaking = false;
    return fields == 6 || in.Bool(options.matchmaking);
}

bool Get(PackReader& in, Vector3& v) {
    // Number also takes integers, so a sender may pack whole coordinates in the shorter integer
    // forms.
    return in.Array(3) && in.Number(v.x) && in.Number(v.y) && in.Number(v.z);
}

bool Get(PackReader& in, Quaternion& q) {
    return in.Array(4) && in.Number(q.x) && in.Number(q.y) && in.Number(q.z) && in.Number(q.w);
}

// Used in both decoders: 1 is the lowest identifier accepted, while 0 and negative numbers fail
// the read.
bool ViewId(PackReader& in, std::int32_t& id) {
    if (!in.Int32(id)) {
        return false;
    }
    return id > 0 ? true : in.Fail("object identifier " + std::to_string(id) + " is not positive");
}

bool GetTarget(PackReader& in, Target& target) {
    std::int32_t raw;
    if (!in.Int32(raw)) {
        return false;
    }
    // The range test comes before the cast because the number is the sender's. A target added to
    // the enum is refused here until kLastTarget covers it.
    if (raw < 0 || raw > kLastTarget) {
        return in.Fail("unknown target group " + std::to_string(raw));
    }
    target = static_cast<Target>(raw);
    return true;
}

// Read as 64 bits first, since Int32 has no room for the upper half of the range: 4294967295 is
// accepted, 4294967296 is not.
bool GetToken(PackReader& in, std::uint32_t& token) {
    std::int64_t raw;
    if (!in.Int(raw)) {
        return false;
    }
    if (raw < 0 || raw > 0xFFFFFFFFLL) {
        return in.Fail("ping token out of range");
    }
    token = static_cast<std::uint32_t>(raw);
    return true;
}

// Reads the message's array header and type; the fields follow.
bool Open(PackReader& in, std::uint32_t& fields, std::int32_t& type) {
    std::uint32_t count;
    // An empty array has no type, and count - 1 would wrap around to 4294967295. That case returns
    // false without an error in the reader, which Unreadable allows for. After a false result,
    // fields and type may be unset.
    if (!in.ArrayHeader(count) || count == 0 || !in.Int32(type)) {
        return false;
    }
    // The type is not counted as a field: a Hello arrives as an array of 4 and gives 3.
    fields = count - 1;
    return true;
}

// Common end of both decoders. The checks run from general to particular and the first to fail
// decides the error: unknown type, wrong field count, failed read, leftover bytes. The message is
// handed out only when it passes them all.
template <class Message>
Decoded<Message> Finish(PackReader& in, std::optional<Message> message, std::int32_t type,
                        std::uint32_t fields, std::uint32_t expected) {
    Decoded<Message> result;
    if (!message) {
        result.error = {DecodeError::Kind::UnknownType, type, "unknown message type " + std::to_string(type)};
        return result;
    }
    // Must come before the two checks below: with a wrong count the fields were not read, so the
    // leftover bytes would make it Malformed instead of BadField.
    if (fields != expected) {
        result.error = {DecodeError::Kind::BadField, type,
                        "message type " + std::to_string(type) + " with " + std::to_string(fields) +
                            " fields where " + std::to_string(expected) + " belong"};
        return result;
    }
    if (!in.Ok()) {
        // A truncated message inside a whole frame is no message at all.
        result.error = {in.Truncated() ? DecodeError::Kind::Malformed : DecodeError::Kind::BadField, type,
                        in.Error()};
        return result;
    }
    // One payload holds one message, so the fields must use it up to the last byte.
    if (!in.AtEnd()) {
        result.error = {DecodeError::Kind::Malformed, type, "bytes after the message"};
        return result;
    }
    result.message = std::move(message);
    return result;
}

// For payloads whose array header or type could not be read. No type is known, so 0 is reported,
// and the fixed text stands in when the reader has no error of its own, as with an empty array.
template <class Message>
Decoded<Message> Unreadable(const PackReader& in) {
    Decoded<Message> result;
    result.error = {DecodeError::Kind::Malformed, 0, in.Error().empty() ? "not a message" : in.Error()};
    return result;
}

}  // namespace

Frame Encode(const ClientMessage& message) {
    PackWriter out;
    // The encoder keeps a reference to out, so the bytes gather in this local writer until Finish
    // moves them into the frame. The frame begins with the length header, whereas the decoders
    // expect the payload after it.
    std::visit(ClientEncoder{out}, message);
    return out.Finish();
}

Frame Encode(const ServerMessage& message) {
    PackWriter out;
    std::visit(ServerEncoder{out}, message);
    return out.Finish();
}

// The payload must come without the frame's length header. Its bytes are just viewed by the
// reader, so they have to stay valid during the call.
Decoded<ClientMessage> DecodeClientMessage(std::span<const std::uint8_t> payload) {
    PackReader in(payload);
    std::uint32_t fields;
    std::int32_t type;
    if (!Open(in, fields, type)) {
        return Unreadable<ClientMessage>(in);
    }
    // The field count is checked before the fields are read, so a wrong count is reported as such.
    auto read = [&](std::uint32_t expected, auto&& body) -> Decoded<ClientMessage> {
        // The default message merely marks the type as known. With nullopt, Finish would report an
        // unknown type and not the wrong count.
        if (fields != expected) {
            return Finish<ClientMessage>(in, ClientMessage{}, type, fields, expected);
        }
        // Arguments are evaluated before the call, so body() has read the fields by the time
        // Finish looks at the reader's state.
        return Finish<ClientMessage>(in, body(), type, fields, expected);
    };
    // Type numbers without a case go to default, which includes those the server sends, such as
    // Welcome.
    switch (static_cast<MessageType>(type)) {
        case MessageType::Hello:
            return read(3, [&] {
                msg::Hello m;
                // The result of the chain is dropped on purpose: && stops at the first failure and
                // Finish finds it in the reader.
                in.Int32(m.protocolVersion) && Name(in, m.gameVersion, "the game version") &&
                    Name(in, m.playerName, "the player name");
                // The version is also empty when reading it failed, so Ok() is asked first. An
                // empty player name is let through.
                if (in.Ok() && m.gameVersion.empty()) {
                    in.Fail("empty game version");
                }
                return ClientMessage{m};
            });
        case MessageType::JoinLobby:
            return read(2, [&] {
                msg::JoinLobby m;
                // Name and type are fields of the message here, not a nested pair, so Get for
                // LobbyId would not fit.
                Name(in, m.lobby.name, "a lobby name") && GetLobbyType(in, m.lobby.type);
                return ClientMessage{m};
            });
        case MessageType::LeaveLobby:
            return read(0, [&] { return ClientMessage{msg::LeaveLobby{}}; });
        case MessageType::CreateRoom:
            return read(2, [&] {
                msg::CreateRoom m;
                // The options are one field of the two; their own six or seven elements are
                // checked inside Get.
                Name(in, m.name, "a room name") && Get(in, m.options);
                return ClientMessage{m};
            });
        case MessageType::JoinRoom:
            // A second field: the ticket of a seat held for the client here.
            return read(fields == 2 ? 2 : 1, [&] {
                msg::JoinRoom m;
                // The body runs with 1 or 2 fields only. Any other count, say 5, is measured
                // against 1 and refused before it gets here.
                Name(in, m.name, "a room name") && (fields == 1 || Name(in, m.seat, "a seat ticket"));
                return ClientMessage{m};
            });
        case MessageType::JoinOrCreateRoom:
            // Three fields are held against 3 and everything else against 2, so 2 and 3 pass while
            // 4 is reported as 4 where 2 belong.
            return read(fields == 3 ? 3 : 2, [&] {
                msg::JoinOrCreateRoom m;
                Name(in, m.name, "a room name") && Get(in, m.options) &&
                    (fields == 2 || Name(in, m.seat, "a seat ticket"));
                return ClientMessage{m};
            });
        case MessageType::LeaveRoom:
            return read(0, [&] { return ClientMessage{msg::LeaveRoom{}}; });
        case MessageType::SetRoomOpen:
            return read(1, [&] {
                msg::SetRoomOpen m;
                in.Bool(m.open);
                return ClientMessage{m};
            });
        case MessageType::SetRoomProperties:
            return read(1, [&] {
                msg::SetRoomProperties m;
                in.Get(m.properties);
                return ClientMessage{m};
            });
        case MessageType::Call:
            return read(4, [&] {
                msg::Call m;
                // The order follows ClientEncoder: object, target, name, arguments. A bad object
                // identifier ends the chain before the arguments are read.
                ViewId(in, m.viewId) && GetTarget(in, m.target) && Name(in, m.name, "a call name") &&
                    in.Get(m.arguments);
                return ClientMessage{m};
            });
        case MessageType::Instantiate:
            return read(5, [&] {
                msg::Instantiate m;
                // The group may be any 32-bit number, negative ones included, unlike the object
                // identifier before it.
                ViewId(in, m.viewId) && Name(in, m.prefab, "a prefab name") && in.Int32(m.group) &&
                    Get(in, m.position) && Get(in, m.rotation);
                return ClientMessage{m};
            });
        case MessageType::Destroy:
            return read(1, [&] {
                msg::Destroy m;
                ViewId(in, m.viewId);
                return ClientMessage{m};
            });
        case MessageType::LoadScene:
            return read(1, [&] {
                msg::LoadScene m;
                Name(in, m.name, "a scene name");
                // Same pattern as in Hello: the emptiness counts only if the text was really read.
                if (in.Ok() && m.name.empty()) {
                    in.Fail("empty scene name");
                }
                return ClientMessage{m};
            });
        case MessageType::Ping:
            return read(1, [&] {
                msg::Ping m;
                GetToken(in, m.token);
                return ClientMessage{m};
            });
        case MessageType::Rejoin:
            return read(3, [&] {
                msg::Rejoin m;
                // Actor and token are checked for form alone; whether they belong to a seat is not
                // decided by decoding.
                Name(in, m.room, "a room name") && in.Int32(m.actor) && Name(in, m.token, "a rejoin token");
                return ClientMessage{m};
            });
        case MessageType::FollowRedirects:
            return read(0, [&] { return ClientMessage{msg::FollowRedirects{}}; });
        case MessageType::BringSeats:
            return read(0, [&] { return ClientMessage{msg::BringSeats{}}; });
        default:
            // nullopt makes Finish report UnknownType together with the number received. The
            // expected count of 0 is not looked at in that case.
            return Finish<ClientMessage>(in, std::nullopt, type, fields, 0);
    }
}

// Works like DecodeClientMessage, with the type switch for server messages. Some checks are
// looser: texts may be as long as a frame, and reason and operation numbers are taken over without
// a range check.
Decoded<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> payload) {
    PackReader in(payload);
    std::uint32_t fields;
    std::int32_t type;
    if (!Open(in, fields, type)) {
        return Unreadable<ServerMessage>(in);
    }
    auto read = [&](std::uint32_t expected, auto&& body) -> Decoded<ServerMessage> {
        if (fields != expected) {
            return Finish<ServerMessage>(in, ServerMessage{}, type, fields, expected);
        }
        return Finish<ServerMessage>(in, body(), type, fields, expected);
    };
    switch (static_cast<MessageType>(type)) {
        case MessageType::Welcome:
            return read(1, [&] {
                msg::Welcome m;
                in.Int32(m.protocolVersion);
                return ServerMessage{m};
            });
        case MessageType::Goodbye:
            return read(2, [&] {
                msg::Goodbye m;
                // Read into an integer because Int32 cannot fill an enum. Starting at 0 gives the
                // cast below a defined value when the read fails.
                std::int32_t reason = 0;
                in.Int32(reason) && in.Text(m.text, kMaxFrameBytes, "a text");
                m.reason = static_cast<GoodbyeReason>(reason);
                return ServerMessage{m};
            });
        case MessageType::Refused:
            return read(3, [&] {
                msg::Refused m;
                std::int32_t operation = 0, reason = 0;
                in.Int32(operation) && in.Int32(reason) && in.Text(m.text, kMaxFrameBytes, "a text");
                // An unknown number is kept as it is and does not fail the message, so code that
                // switches over these values needs a default.
                m.operation = static_cast<MessageType>(operation);
                m.reason = static_cast<Refusal>(reason);
                return ServerMessage{m};
            });
        case MessageType::LobbyJoined:
            return read(2, [&] {
                msg::LobbyJoined m;
                Name(in, m.lobby.name, "a lobby name") && GetLobbyType(in, m.lobby.type);
                return ServerMessage{m};
            });
        case MessageType::LobbyLeft:
            return read(0, [&] { return ServerMessage{msg::LobbyLeft{}}; });
        case MessageType::RoomList:
            return read(2, [&] {
                msg::RoomList m;
                std::uint32_t count = 0;
                // ArrayHeader refuses a count above the bytes that remain, which bounds the
                // resize: a header announcing 1000 entries with 20 bytes left fails before
                // anything is allocated.
                if (in.Bool(m.reset) && in.ArrayHeader(count)) {
                    m.entries.resize(count);
                    for (auto& entry : m.entries) {
                        if (!(in.Array(6) && Name(in, entry.name, "a room name") &&
                              in.Int32(entry.playerCount) && in.Int32(entry.maxPlayers) &&
                              in.Bool(entry.open) && in.Get(entry.properties) && in.Bool(entry.removed))) {
                            // Entries after a failed one stay default, and Finish then withholds
                            // the whole list, so no partial list gets out.
                            break;
                        }
                    }
                }
                return ServerMessage{m};
            });
        case MessageType::RoomEntered:
            // Six fields from a server that keeps no seats, seven with the rejoin token.
            return read(fields == 6 ? 6 : 7, [&] {
                msg::RoomEntered m;
                std::uint32_t count = 0;
                if (in.Bool(m.created) && in.Array(6) && Name(in, m.room.name, "a room name") &&
                    in.Int32(m.room.maxPlayers) && in.Bool(m.room.open) && in.Bool(m.room.listed) &&
                    in.Get(m.room.properties) &&
                    in.GetTexts(m.room.listedProperties, kMaxProperties, kMaxNameBytes,
                                "listed property names") &&
                    in.Int32(m.actor) && in.Int32(m.master) && Name(in, m.scene, "a scene name") &&
                    in.ArrayHeader(count)) {
                    // Bounded by the remaining bytes, as in RoomList. An empty list of players is
                    // accepted.
                    m.players.resize(count);
                    for (auto& player : m.players) {
                        if (!(in.Array(2) && in.Int32(player.actor) &&
                              Name(in, player.name, "a player name"))) {
                            break;
                        }
                    }
                }
                // The token follows the players, so it can be read only after them. If something
                // above failed, this read fails as well and the first error stands.
                if (fields == 7) {
                    Name(in, m.rejoinToken, "a rejoin token");
                }
                return ServerMessage{m};
            });
        case MessageType::RoomLeft:
            return read(0, [&] { return ServerMessage{msg::RoomLeft{}}; });
        case MessageType::PlayerEntered:
            return read(2, [&] {
                msg::PlayerEntered m;
                in.Int32(m.player.actor) && Name(in, m.player.name, "a player name");
                return ServerMessage{m};
            });
        case MessageType::PlayerLeft:
            return read(2, [&] {
                msg::PlayerLeft m;
                in.Int32(m.actor) && in.Int32(m.master);
                return ServerMessage{m};
            });
        case MessageType::RoomChanged:
            return read(2, [&] {
                msg::RoomChanged m;
                in.Bool(m.open) && in.Get(m.properties);
                return ServerMessage{m};
            });
        case MessageType::CallEvent:
            return read(4, [&] {
                msg::CallEvent m;
                // The sender is taken as any 32-bit number, while the object identifier must be
                // positive.
                in.Int32(m.sender) && ViewId(in, m.viewId) && Name(in, m.name, "a call name") &&
                    in.Get(m.arguments);
                return ServerMessage{m};
            });
        case MessageType::ObjectCreated:
            return read(6, [&] {
                msg::ObjectCreated m;
                in.Int32(m.owner) && ViewId(in, m.viewId) && Name(in, m.prefab, "a prefab name") &&
                    in.Int32(m.group) && Get(in, m.position) && Get(in, m.rotation);
                return ServerMessage{m};
            });
        case MessageType::ObjectsRemoved:
            return read(1, [&] {
                msg::ObjectsRemoved m;
                std::uint32_t count = 0;
                // An empty array passes and yields no identifiers; a single one that is not
                // positive rejects the message.
                if (in.ArrayHeader(count)) {
                    m.viewIds.resize(count);
                    for (auto& id : m.viewIds) {
                        if (!ViewId(in, id)) {
                            break;
                        }
                    }
                }
                return ServerMessage{m};
            });
        case MessageType::SceneChanged:
            return read(2, [&] {
                msg::SceneChanged m;
                // Unlike LoadScene from a client, an empty scene name is accepted here.
                Name(in, m.name, "a scene name") && in.Int32(m.by);
                return ServerMessage{m};
            });
        case MessageType::Pong:
            return read(1, [&] {
                msg::Pong m;
                GetToken(in, m.token);
                return ServerMessage{m};
            });
        case MessageType::PlayerAway:
            return read(2, [&] {
                msg::PlayerAway m;
                in.Int32(m.actor) && in.Int32(m.secondsLeft);
                return ServerMessage{m};
            });
        case MessageType::PlayerBack:
            return read(1, [&] {
                msg::PlayerBack m;
                in.Int32(m.actor);
                return ServerMessage{m};
            });
        case MessageType::Redirect:
            return read(fields == 4 ? 4 : 3, [&] {
                msg::Redirect m;
                std::int32_t operation = 0;
                // The address has its own limit, kMaxAddressBytes, while room and seat share the
                // one for names. With 3 fields the seat is not read and stays empty, as the
                // encoder meant by leaving it out.
                in.Int32(operation) && in.Text(m.address, kMaxAddressBytes, "an address") &&
                    Name(in, m.room, "a room name") && (fields == 3 || Name(in, m.seat, "a seat ticket"));
                m.operation = static_cast<MessageType>(operation);
                return ServerMessage{m};
            });
        default:
            // Client message types such as Hello end here too, since this switch has no case for
            // them.
            return Finish<ServerMessage>(in, std::nullopt, type, fields, 0);
    }
}

}  // namespace net::room
