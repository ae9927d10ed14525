// The room core's own cost per message, without sockets: what one server thread spends in user code on a
// relayed call (the rest of a call's cost on loopback is the kernel's TCP work, which room_load shows).
#include <benchmark/benchmark.h>

#include "net/room/RoomCore.h"

namespace {

namespace room = net::room;
namespace msg = net::room::msg;

class CountingOutbox final : public room::Outbox {
public:
    void Send(room::PeerId, const room::Frame& frame) override { bytes += frame->size(); }
    void Close(room::PeerId) override {}
    void NotifyWhenDrained(room::PeerId) override {}
    std::size_t bytes = 0;
};

std::vector<std::uint8_t> Payload(const room::ClientMessage& message) {
    auto frame = room::Encode(message);
    return {frame->begin() + 4, frame->end()};
}

// Rooms of two players, each peer past its hello and in its room.
struct Rooms {
    explicit Rooms(int count) : core(outbox, nullptr, Options()) {
        for (int i = 0; i < count * 2; ++i) {
            auto peer = static_cast<room::PeerId>(i + 1);
            core.Connected(peer, "127.0.0.1:1", now);
            core.Received(peer, Payload(msg::Hello{room::kProtocolVersion, "v0.0.2", "Guest"}), now);
            core.Received(peer, Payload(msg::JoinOrCreateRoom{"Duel" + std::to_string(i / 2), {}}), now);
        }
    }
    static room::RoomCoreOptions Options() {
        room::RoomCoreOptions options;
        options.messagesPerSecond = 1e12;
        options.burstMessages = 1e12;
        // Every room comes from one address here.
        options.roomsPerAddressMinute = 1e12;
        return options;
    }
    CountingOutbox outbox;
    room::Clock::time_point now = room::Clock::now();
    room::RoomCore core;
};

void BM_CallViaServerInADuel(benchmark::State& state) {
    Rooms rooms(static_cast<int>(state.range(0)));
    auto call = Payload(msg::Call{1001, room::Target::AllViaServer, "SelectionDelayMultiPlayer", {}});
    room::PeerId peer = 1;
    for (auto _ : state) {
        rooms.core.Received(peer, call, rooms.now);
        peer = peer % static_cast<room::PeerId>(state.range(0) * 2) + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallViaServerInADuel)->Arg(1)->Arg(5000);

void BM_DecodeQuestionOrderCall(benchmark::State& state) {
    std::vector<std::int32_t> order(25);
    for (int i = 0; i < 25; ++i) {
        order[i] = (i * 7) % 25;
    }
    auto call =
        Payload(msg::Call{1001, room::Target::AllBufferedViaServer, "SynchonizeRandomIndexes", {order}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(room::DecodeClientMessage(call));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(call.size()));
}
BENCHMARK(BM_DecodeQuestionOrderCall);

// A player comes and goes: connect, hello, join-or-create, leave, disconnect.
void BM_PlayerComesAndGoes(benchmark::State& state) {
    Rooms rooms(1000);
    auto hello = Payload(msg::Hello{room::kProtocolVersion, "v0.0.2", "Guest"});
    auto enter = Payload(msg::JoinOrCreateRoom{"Visit", {}});
    auto leave = Payload(msg::LeaveRoom{});
    room::PeerId peer = 1'000'000;
    for (auto _ : state) {
        rooms.core.Connected(++peer, "127.0.0.1:2", rooms.now);
        rooms.core.Received(peer, hello, rooms.now);
        rooms.core.Received(peer, enter, rooms.now);
        rooms.core.Received(peer, leave, rooms.now);
        rooms.core.Disconnected(peer, "done");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerComesAndGoes);

}  // namespace
