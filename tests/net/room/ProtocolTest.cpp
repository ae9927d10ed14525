/*
 * Checks the wire form of room messages, which are MessagePack arrays with the type number first,
 * sent behind a four-byte prefix, and of the entries processes share in a fleet. Messages are
 * encoded and decoded again to compare their fields, and the msgpack library reads and writes the
 * same form, so that an error made alike in both directions here would still show. Payloads packed
 * by hand then cover options with a field fewer and input that must be refused with the right kind
 * of error.
 */
#include <gtest/gtest.h>

#include <msgpack.hpp>

#include "net/room/Fleet.h"
#include "net/room/Limits.h"
#include "net/room/Protocol.h"
#include "net/room/Utf8.h"

namespace {

namespace room = net::room;
namespace msg = net::room::msg;

// The decoders take the payload without the four bytes that Encode puts in front. The span points
// into the frame, so the frame must stay alive while it is used.
std::span<const std::uint8_t> PayloadOf(const room::Frame& frame) {
    return std::span(*frame).subspan(4);
}

// Encodes a client message and decodes it again; T must be one of the types ClientMessage can
// hold. If another type comes back, std::get throws and the test fails.
template <class T>
T RoundTripClient(const T& message) {
    auto frame = room::Encode(room::ClientMessage{message});
    auto decoded = room::DecodeClientMessage(PayloadOf(frame));
    EXPECT_TRUE(decoded.message) << decoded.error.text;
    // After a refusal the caller gets an empty T, so its checks go on and fail one by one instead
    // of reading a message that is not there.
    return decoded.message ? std::get<T>(*decoded.message) : T{};
}

// The same for messages from the server, which have a decoder of their own.
template <class T>
T RoundTripServer(const T& message) {
    auto frame = room::Encode(room::ServerMessage{message});
    auto decoded = room::DecodeServerMessage(PayloadOf(frame));
    EXPECT_TRUE(decoded.message) << decoded.error.text;
    return decoded.message ? std::get<T>(*decoded.message) : T{};
}

TEST(Protocol, MessagesKeepTheirFieldsOverTheWire) {
    room::RoomOptions options;
    options.listed = false;
    options.open = true;
    options.maxPlayers = 2;
    options.properties = {{"mode", 2}, {"map", 1}, {"name", std::string("Gotham")}};
    options.listedProperties = {"mode", "map"};
    options.lobby = room::LobbyId{"MainLobby", room::LobbyType::SqlFilter};
    options.matchmaking = true;
    auto create = RoundTripClient(msg::CreateRoom{"Room42", options});
    EXPECT_TRUE(create.options.matchmaking);
    EXPECT_EQ(create.name, "Room42");
    EXPECT_EQ(create.options.listed, false);
    EXPECT_EQ(create.options.maxPlayers, 2);
    EXPECT_EQ(create.options.properties, options.properties);
    EXPECT_EQ(create.options.listedProperties, options.listedProperties);
    EXPECT_EQ(create.options.lobby, options.lobby);

    // The two ends of the 32-bit range, then numbers that MessagePack stores in different widths:
    // 5 and -1 take one byte, -100 two, -30000 three and 70000 five. The lowest value is written
    // as a subtraction because 2147483648 does not fit a 32-bit int.
    room::Arguments arguments = {std::int32_t{-2147483647 - 1}, std::int32_t{2147483647},
                                 std::string("Green"), std::vector<std::int32_t>{5, -1, -100, -30000, 70000},
                                 std::string("")};
    auto call = RoundTripClient(msg::Call{2001, room::Target::OthersBuffered, "PictureShaker", arguments});
    EXPECT_EQ(call.viewId, 2001);
    EXPECT_EQ(call.target, room::Target::OthersBuffered);
    EXPECT_EQ(call.arguments, arguments);

    auto made =
        RoundTripServer(msg::ObjectCreated{1, 1001, "Player", 0, {1.5f, -2, 3}, {0, 0, 0.7071f, 0.7071f}});
    EXPECT_EQ(made.position, (room::Vector3{1.5f, -2, 3}));
    EXPECT_EQ(made.rotation, (room::Quaternion{0, 0, 0.7071f, 0.7071f}));

    msg::RoomEntered entered;
    entered.created = true;
    entered.room.name = "Room1";
    entered.room.maxPlayers = 2;
    entered.actor = 2;
    entered.master = 1;
    entered.scene = "Level1";
    entered.players = {{1, "Guest12"}, {2, "Ana"}};
    auto back = RoundTripServer(entered);
    EXPECT_EQ(back.scene, "Level1");
    // Stops the test on a wrong count, as the next line indexes the list.
    ASSERT_EQ(back.players.size(), 2u);
    EXPECT_EQ(back.players[1].name, "Ana");

    // The second entry is a removal, with its numbers at zero and its properties empty; its last
    // flag must still arrive.
    msg::RoomList list{true, {{"Room1", 1, 2, true, {{"map", 3}}, false}, {"Room2", 0, 0, false, {}, true}}};
    auto listBack = RoundTripServer(list);
    ASSERT_EQ(listBack.entries.size(), 2u);
    EXPECT_EQ(listBack.entries[0].properties, (room::Properties{{"map", 3}}));
    EXPECT_TRUE(listBack.entries[1].removed);

    auto redirect =
        RoundTripServer(msg::Redirect{room::MessageType::JoinOrCreateRoom, "10.0.0.7:8751", "Room3"});
    EXPECT_EQ(redirect.operation, room::MessageType::JoinOrCreateRoom);
    EXPECT_EQ(redirect.address, "10.0.0.7:8751");
    EXPECT_EQ(redirect.room, "Room3");
    // A redirect made without a seat must read back with an empty one, not be refused for the
    // missing field.
    EXPECT_TRUE(redirect.seat.empty());

    // A held seat's ticket goes with the redirect and with the request made there, as a field more.
    auto held =
        RoundTripServer(msg::Redirect{room::MessageType::JoinRoom, "10.0.0.7:8751", "Room3", "t0k3n"});
    EXPECT_EQ(held.seat, "t0k3n");
    EXPECT_EQ(held.room, "Room3");
    EXPECT_EQ(RoundTripClient(msg::JoinRoom{"Room3", "t0k3n"}).seat, "t0k3n");
    // The seat and the matchmaking flag inside the options travel together here, and neither may
    // displace the other.
    auto joinOrCreate = RoundTripClient(msg::JoinOrCreateRoom{"Room3", options, "t0k3n"});
    EXPECT_EQ(joinOrCreate.seat, "t0k3n");
    EXPECT_TRUE(joinOrCreate.options.matchmaking);
    // The ticket has five characters and MessagePack puts one byte before a short text, which
    // makes 6. Were an empty seat sent as an empty text, that byte would be there in both messages
    // and the difference would be 5.
    EXPECT_EQ(room::Encode(room::ClientMessage{msg::JoinRoom{"Room3"}})->size() + 6,
              room::Encode(room::ClientMessage{msg::JoinRoom{"Room3", "t0k3n"}})->size())
        << "no seat, no field";
}

// A process's entry in the fleet's shared state reads back as written; bytes that are not one, or that
// break a bound, read as nothing.
TEST(Protocol, FleetEntriesReadBackAndBrokenOnesReadAsNothing) {
    room::FleetRoom seen;
    seen.version = "v1";
    seen.lobby = room::LobbyId{"Main", room::LobbyType::SqlFilter};
    seen.name = "Room1";
    seen.players = 1;
    seen.maxPlayers = 2;
    seen.open = false;
    seen.matchmaking = true;
    seen.properties = {{"map", 3}};
    const room::FleetProcess process{"127.0.0.1:8751", {seen}};
    const auto bytes = room::EncodeFleetProcess(process);
    auto back = room::DecodeFleetProcess(bytes);
    // Stops here if nothing was read, because the lines below look inside the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->address, process.address);
    ASSERT_EQ(back->rooms.size(), 1u);
    EXPECT_EQ(back->rooms[0], seen);

    // One missing byte at the end must make the whole entry read as nothing, not as an entry with
    // fewer rooms or fields.
    auto cut = bytes;
    cut.pop_back();
    EXPECT_FALSE(room::DecodeFleetProcess(cut));
    room::FleetRoom crowded = seen;
    // One player above the bound. The rest is the entry that has just read back well, so this
    // count alone must get it turned down.
    crowded.players = room::kMaxPlayersPerRoom + 1;
    EXPECT_FALSE(room::DecodeFleetProcess(room::EncodeFleetProcess({"127.0.0.1:8751", {crowded}})));
    room::FleetRoom longName = seen;
    // Again a single change to the good entry: a name one byte too long.
    longName.name = std::string(room::kMaxNameBytes + 1, 'x');
    EXPECT_FALSE(room::DecodeFleetProcess(room::EncodeFleetProcess({"127.0.0.1:8751", {longName}})));
}

// A message packed by the reference MessagePack library reads the same, so other clients can speak to us.
TEST(Protocol, ReadsWhatTheReferenceLibraryWrites) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pack(buffer);
    // The five elements are the type, the view id, the target, the name and the list of arguments.
    // The list is an array of its own, so its one argument, itself an array, is nested two deep.
    pack.pack_array(5);
    pack.pack(static_cast<int>(room::MessageType::Call));
    pack.pack(1001);
    pack.pack(static_cast<int>(room::Target::AllBufferedViaServer));
    pack.pack(std::string("SynchonizeRandomIndexes"));
    pack.pack_array(1);
    // The library picks the shortest form for each number: 4 and 0 take one byte, 300 three and
    // 65536 five, so the decoder has to read each width.
    pack.pack(std::vector<int>{4, 0, 300, 65536});
    // The library writes no prefix, so the buffer goes to the decoder as it is, without PayloadOf.
    std::span payload(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size());
    auto decoded = room::DecodeClientMessage(payload);
    ASSERT_TRUE(decoded.message) << decoded.error.text;
    auto& call = std::get<msg::Call>(*decoded.message);
    EXPECT_EQ(call.name, "SynchonizeRandomIndexes");
    EXPECT_EQ(std::get<std::vector<std::int32_t>>(call.arguments[0]),
              (std::vector<std::int32_t>{4, 0, 300, 65536}));

    // And the reference library reads ours.
    auto frame = room::Encode(room::ClientMessage{call});
    // The four bytes in front are not MessagePack and are skipped, in the pointer and in the size
    // alike. The handle owns the memory the unpacked objects refer to, so it must outlive the
    // fields below.
    auto handle = msgpack::unpack(reinterpret_cast<const char*>(frame->data() + 4), frame->size() - 4);
    auto fields = handle.get().as<std::vector<msgpack::object>>();
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[3].as<std::string>(), "SynchonizeRandomIndexes");
    // The conversion to nested vectors works because the only argument is an array of integers; a
    // text among the arguments would make it throw.
    EXPECT_EQ(fields[4].as<std::vector<std::vector<int>>>()[0], (std::vector<int>{4, 0, 300, 65536}));
}

// Returns just the bytes the callback packs, with no prefix. Nothing checks that an announced
// array is filled, so a callback can also build a payload that breaks the rules.
std::vector<std::uint8_t> Packed(const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& write) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> pack(buffer);
    write(pack);
    // Copies the bytes out, as the buffer ends with this function.
    return {reinterpret_cast<const std::uint8_t*>(buffer.data()),
            reinterpret_cast<const std::uint8_t*>(buffer.data()) + buffer.size()};
}

// Room options of six fields, from a client that knows nothing of matchmaking, still read: as no search.
TEST(Protocol, RoomOptionsWithoutTheMatchmakingFieldRead) {
    auto payload = Packed([](auto& pack) {
        pack.pack_array(3);
        pack.pack(static_cast<int>(room::MessageType::CreateRoom));
        pack.pack(std::string("Room7"));
        // Two flags, the player limit, an empty map of properties, an empty list of listed ones
        // and nil in place of a lobby. The array says six, which is how the decoder can tell that
        // the seventh field is absent.
        pack.pack_array(6);
        pack.pack(true);
        pack.pack(true);
        pack.pack(2);
        pack.pack_map(0);
        pack.pack_array(0);
        pack.pack_nil();
    });
    auto decoded = room::DecodeClientMessage(payload);
    ASSERT_TRUE(decoded.message) << decoded.error.text;
    const auto& create = std::get<msg::CreateRoom>(*decoded.message);
    EXPECT_EQ(create.options.maxPlayers, 2);
    EXPECT_FALSE(create.options.matchmaking);
}

// Builds a call in which only the argument or the name is in question, so that a refusal can be
// put down to that one part. The callback must pack exactly one value, as the argument list
// announces one.
std::vector<std::uint8_t> CallWithArgument(
    const std::function<void(msgpack::packer<msgpack::sbuffer>&)>& argument,
    const std::string& name = "Call") {
    return Packed([&](auto& pack) {
        pack.pack_array(5);
        pack.pack(static_cast<int>(room::MessageType::Call));
        pack.pack(1);
        pack.pack(0);
        pack.pack(name);
        pack.pack_array(1);
        argument(pack);
    });
}

// Each row breaks one rule and names the kind of error it must give: Malformed when the bytes are
// not one whole, filled array, UnknownType when the type number is not known, and BadField when
// the type is known but its fields are wrong.
TEST(Protocol, RefusesWhatBreaksTheRules) {
    using Kind = room::DecodeError::Kind;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> payload;
        Kind kind;
    };
    // The last byte opens a two-byte character whose second byte never comes.
    const std::string badUtf8 = "caf\xC3";
    // In the rows given as bytes, 0x95 announces five elements and only two follow; 0xDD carries a
    // 32-bit count, here 4294967295, with a single element behind it; and 0x91 announces one
    // element, so the third byte is left over.
    const Case cases[] = {
        {"not an array", Packed([](auto& p) { p.pack(5); }), Kind::Malformed},
        {"empty array", Packed([](auto& p) { p.pack_array(0); }), Kind::Malformed},
        {"truncated", {0x95, 0x0A, 0x01}, Kind::Malformed},
        {"array announcing more than it holds", {0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, Kind::Malformed},
        {"trailing bytes", {0x91, 0x03, 0xC0}, Kind::Malformed},
        {"unknown type", Packed([](auto& p) { p.pack_array(1), p.pack(77); }), Kind::UnknownType},
        {"wrong field count", Packed([](auto& p) { p.pack_array(2), p.pack(7), p.pack(1); }), Kind::BadField},
        {"float argument", CallWithArgument([](auto& p) { p.pack(1.5); }), Kind::BadField},
        {"map argument", CallWithArgument([](auto& p) { p.pack_map(0); }), Kind::BadField},
        {"bool argument", CallWithArgument([](auto& p) { p.pack(true); }), Kind::BadField},
        {"integer above 32 bits", CallWithArgument([](auto& p) { p.pack(std::int64_t{1} << 33); }),
         Kind::BadField},
        {"array of texts", CallWithArgument([](auto& p) { p.pack(std::vector<std::string>{"a"}); }),
         Kind::BadField},
        {"binary argument", CallWithArgument([](auto& p) { p.pack_bin(1), p.pack_bin_body("x", 1); }),
         Kind::BadField},
        {"text argument not UTF-8", CallWithArgument([&](auto& p) { p.pack(badUtf8); }), Kind::BadField},
        {"call name not UTF-8", CallWithArgument([](auto& p) { p.pack(1); }, "bad\xFF"), Kind::BadField},
        {"call name of 65 bytes", CallWithArgument([](auto& p) { p.pack(1); }, std::string(65, 'x')),
         Kind::BadField},
        {"room name of 65 bytes", Packed([](auto& p) {
             // The commas join the calls into one expression, which runs them from left to right,
             // so the type is packed before the name.
             p.pack_array(2), p.pack(static_cast<int>(room::MessageType::JoinRoom)),
                 p.pack(std::string(65, 'r'));
         }),
         Kind::BadField},
        {"unknown target", Packed([](auto& p) {
             // BadField is expected and not UnknownType, so 10 has to be a type the decoder knows,
             // while 9 is a target it does not.
             p.pack_array(5), p.pack(10), p.pack(1), p.pack(9), p.pack(std::string("x")), p.pack_array(0);
         }),
         Kind::BadField},
    };
    for (const auto& c : cases) {
        auto decoded = room::DecodeClientMessage(c.payload);
        EXPECT_FALSE(decoded.message) << c.what;
        EXPECT_EQ(decoded.error.kind, c.kind) << c.what << ": " << decoded.error.text;
        // Every refusal must also carry a text that says what was wrong.
        EXPECT_FALSE(decoded.error.text.empty()) << c.what;
    }
    // A name of exactly 64 bytes is fine.
    EXPECT_TRUE(room::DecodeClientMessage(CallWithArgument([](auto& p) { p.pack(1); }, std::string(64, 'x')))
                    .message);
}

TEST(Utf8, AcceptsUtf8AndNothingElse) {
    EXPECT_TRUE(room::IsValidUtf8("Guest12"));
    // Characters of two, three and four bytes, next to plain ASCII.
    EXPECT_TRUE(room::IsValidUtf8("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB2"));
    // In order: a character cut short, a slash written in two and in three bytes where one is
    // enough, a surrogate (U+D800), a value above the last code point (U+110000), a byte UTF-8
    // never uses, and a continuation byte with nothing before it.
    for (const char* bad :
         {"\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\x80"}) {
        // Shows the first byte as a number, 195 for 0xC3. Without the step through unsigned char
        // it would come out negative where char is signed.
        EXPECT_FALSE(room::IsValidUtf8(bad)) << static_cast<int>(static_cast<unsigned char>(bad[0]));
    }
}

}  // namespace
