// room_core_memory: what the room core itself keeps on the heap per connection, without sockets, at a
// given number of duels: connected and welcomed, seated two to a room, and after a whole duel's calls (as
// room_load's clients send them) while the rooms still hold what they buffered for late arrivals. Heap in
// use is glibc's count (mallinfo2), so the figures are the core's own, free of the transport's buffers and
// of what the allocator keeps from the kernel; room_load gives the whole process's.
//
//   room_core_memory [--rooms 1000,5000,9900] [--questions 25]
#include <malloc.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "net/room/RoomCore.h"

namespace {

namespace room = net::room;
namespace msg = net::room::msg;
using room::Target;

class NullOutbox final : public room::Outbox {
public:
    void Send(room::PeerId, const room::Frame&) override {}
    void Close(room::PeerId) override {}
    void NotifyWhenDrained(room::PeerId) override {}
};

std::vector<std::uint8_t> Payload(const room::ClientMessage& message) {
    auto frame = room::Encode(message);
    return {frame->begin() + 4, frame->end()};
}

std::size_t HeapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

room::RoomCoreOptions Options() {
    room::RoomCoreOptions options;
    options.messagesPerSecond = 1e12;
    options.burstMessages = 1e12;
    // Every room comes from one address here.
    options.roomsPerAddressMinute = 1e12;
    return options;
}

void Measure(int rooms, int questions) {
    NullOutbox outbox;
    auto now = room::Clock::now();
    std::size_t before = HeapInUse();
    auto core = std::make_unique<room::RoomCore>(outbox, nullptr, Options());
    int peers = rooms * 2;
    auto id = [](int i) { return static_cast<room::PeerId>(i + 1); };
    for (int i = 0; i < peers; ++i) {
        core->Connected(id(i), "127.0.0.1:" + std::to_string(1024 + i % 60000), now);
        core->Received(id(i), Payload(msg::Hello{room::kProtocolVersion, "v0.0.2", "Guest"}), now);
    }
    std::size_t idle = HeapInUse();
    for (int i = 0; i < peers; ++i) {
        core->Received(id(i), Payload(msg::JoinOrCreateRoom{"Duel" + std::to_string(i / 2), {}}), now);
    }
    std::size_t seated = HeapInUse();
    // The duel as room_load's clients play it (actor 1 and 2 of each room): the presence object, the
    // question order and the first score; then each question answered by one player in turn, with the
    // picture call to the other, and both players' scores.
    for (int i = 0; i < peers; ++i) {
        int actor = i % 2 + 1;
        std::vector<std::int32_t> order(static_cast<std::size_t>(questions));
        for (int q = 0; q < questions; ++q) {
            order[static_cast<std::size_t>(q)] = (q * 7 + i) % questions;
        }
        core->Received(id(i), Payload(msg::Instantiate{actor * 1000 + 1, "Player", 0, {}, {}}), now);
        core->Received(
            id(i), Payload(msg::Call{1001, Target::AllBufferedViaServer, "SynchonizeRandomIndexes", {order}}),
            now);
        core->Received(
            id(i),
            Payload(msg::Call{
                1001, Target::OthersBuffered, "ReceivePlayer2Score", {"Guest" + std::to_string(i), 0}}),
            now);
    }
    for (int q = 1; q <= questions; ++q) {
        for (int i = 0; i < peers; ++i) {
            int actor = i % 2 + 1;
            if (q % 2 == actor % 2) {
                core->Received(
                    id(i),
                    Payload(msg::Call{1001, Target::AllBufferedViaServer, "SelectionDelayMultiPlayer", {q}}),
                    now);
                core->Received(
                    id(i),
                    Payload(msg::Call{1001, Target::OthersBuffered, "PictureShaker", {std::string("Green")}}),
                    now);
            }
        }
        for (int i = 0; i < peers; ++i) {
            core->Received(id(i),
                           Payload(msg::Call{1001,
                                             Target::OthersBuffered,
                                             "ReceivePlayer2Score",
                                             {"Guest" + std::to_string(i), q * 5}}),
                           now);
        }
    }
    std::size_t played = HeapInUse();
    auto perConnection = [&](std::size_t from, std::size_t to) {
        return (static_cast<double>(to) - static_cast<double>(from)) / peers;
    };
    std::printf(
        "%5d duels: core heap per connection: %.0f B welcomed, %.0f B more seated, %.0f B more after %d "
        "questions (%.0f B a connection in all)\n",
        rooms, perConnection(before, idle), perConnection(idle, seated), perConnection(seated, played),
        questions, perConnection(before, played));
    core.reset();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"room_core_memory: the room core's heap per connection in a duel"};
    std::vector<int> rooms = {1000, 5000, 9900};
    int questions = 25;
    app.add_option("--rooms", rooms, "duel counts to measure")->delimiter(',');
    app.add_option("--questions", questions, "questions per duel")->check(CLI::Range(1, 200));
    CLI11_PARSE(app, argc, argv);
    for (int count : rooms) {
        Measure(count, questions);
    }
    return 0;
}
