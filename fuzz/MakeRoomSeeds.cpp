// Writes the seed corpora of the room fuzz targets: MakeRoomSeeds FRAME_DIR CORE_DIR.
#include <filesystem>
#include <fstream>

#include "net/room/Protocol.h"

namespace room = net::room;
namespace msg = net::room::msg;

// Encodes sample messages and writes each one in the input format of the fuzz target that reads
// it. Frame seeds hold one leading byte and a whole frame; core seeds hold records of sender,
// length and payload. A wrong argument count returns 2 before anything is written.
int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    std::filesystem::path frames = argv[1], core = argv[2];
    // Opening an output stream does not create missing directories, so they must exist first.
    std::filesystem::create_directories(frames);
    std::filesystem::create_directories(core);
    room::RoomOptions options;
    options.maxPlayers = 2;
    options.properties = {{"mode", 1}, {"map", std::string("Gotham")}};
    options.listedProperties = {"mode"};
    options.lobby = room::LobbyId{"MainLobby", room::LobbyType::SqlFilter};
    std::vector<room::ClientMessage> client = {
        msg::JoinLobby{{"MainLobby", room::LobbyType::SqlFilter}},
        msg::CreateRoom{"Room1", options},
        msg::JoinOrCreateRoom{"Room1", options},
        msg::JoinRoom{"Room1"},
        msg::SetRoomOpen{false},
        msg::SetRoomProperties{{{"map", 2}}},
        msg::Call{1001,
                  room::Target::AllBufferedViaServer,
                  "SynchonizeRandomIndexes",
                  {std::vector<std::int32_t>{3, 1, 2}, std::string("x"), 5}},
        msg::Instantiate{1001, "Player", 0, {1, 2, 3}, {0, 0, 0, 1}},
        msg::Destroy{1001},
        msg::LoadScene{"Level1"},
        msg::LeaveRoom{},
        msg::Ping{7},
    };
    msg::RoomEntered entered;
    entered.room.name = "Room1";
    entered.players = {{1, "A"}, {2, "B"}};
    std::vector<room::ServerMessage> server = {
        msg::Welcome{},
        msg::RoomList{true, {{"Room1", 1, 2, true, {{"mode", 1}}, false}}},
        entered,
        msg::CallEvent{2, 1001, "PictureShaker", {std::string("Green")}},
        msg::ObjectCreated{1, 1001, "Player", 0, {}, {}},
        msg::ObjectsRemoved{{1001, 2001}},
    };
    // The count runs on through both loops: the client files end at client11 and the server files
    // start at server12.
    int n = 0;
    std::ofstream everything(core / "all", std::ios::binary);
    for (const auto& message : client) {
        auto frame = room::Encode(message);
        // The frame fuzzer reads the first byte as its chunk size, and 0 means the whole stream in
        // one read.
        std::ofstream(frames / ("client" + std::to_string(n)), std::ios::binary)
            .write("\0", 1)
            .write(reinterpret_cast<const char*>(frame->data()), static_cast<std::streamsize>(frame->size()));
        // Core records: sender, two bytes of length, the payload.
        std::size_t length = frame->size() - 4;
        // The core fuzzer takes the sender from the low two bits, so records alternate between
        // peers 1 and 2, and the zero upper bits let no time pass. The length goes high byte
        // first: 300 is written as 1 and 44.
        char head[3] = {static_cast<char>(n % 2), static_cast<char>(length >> 8), static_cast<char>(length)};
        std::ofstream record(core / ("client" + std::to_string(n)), std::ios::binary);
        record.write(head, 3).write(reinterpret_cast<const char*>(frame->data() + 4),
                                    static_cast<std::streamsize>(length));
        // Joined in one file, the records play as a single session: one peer creates Room1 and the
        // other then asks to join it.
        everything.write(head, 3).write(reinterpret_cast<const char*>(frame->data() + 4),
                                        static_cast<std::streamsize>(length));
        ++n;
    }
    // Server messages get frame seeds only, since the core receives what clients send.
    for (const auto& message : server) {
        auto frame = room::Encode(message);
        // A leading 1 feeds the frame one byte at a time, so the decoder has to assemble it from
        // many reads.
        std::ofstream(frames / ("server" + std::to_string(n++)), std::ios::binary)
            .write("\1", 1)
            .write(reinterpret_cast<const char*>(frame->data()), static_cast<std::streamsize>(frame->size()));
    }
    return 0;
}
