// libFuzzer target: the room core fed frames from four clients. Each record of the input is one byte for
// the sender (and the passing time), two bytes of length and the payload. Every frame the core sends must
// decode. An input of odd length runs the core as one process of a fleet: the same bytes also pick when the
// fleet answers a question about a name, and how, and when the other process's rooms come and go.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "net/room/RoomCore.h"

namespace {

namespace room = net::room;

class CheckingOutbox final : public room::Outbox {
public:
    void Send(room::PeerId, const room::Frame& frame) override {
        auto decoded = room::DecodeServerMessage(std::span(*frame).subspan(4));
        if (!decoded.message || frame->size() - 4 > room::kMaxFrameBytes) {
            std::fprintf(stderr, "the core sent a frame that does not decode: %s\n",
                         decoded.error.text.c_str());
            std::abort();
        }
    }
    void Close(room::PeerId peer) override { closed[peer] = true; }
    void NotifyWhenDrained(room::PeerId peer) override { drains.push_back(peer); }
    // Tells the core that the peers that asked have read everything, as a client that keeps up would.
    void Drain(room::RoomCore& core) {
        while (!drains.empty()) {
            auto asked = std::move(drains);
            drains.clear();
            for (room::PeerId peer : asked) {
                core.Drained(peer);
            }
        }
    }
    bool closed[8] = {};
    std::vector<room::PeerId> drains;
};

// The fleet's side: questions are kept until the input answers them.
struct FuzzFleet final : room::FleetLink {
    const std::string& Address() const override { return address; }
    void AskName(std::uint64_t request, const std::string&, bool) override {
        asked.push_back({request, false});
    }
    void AskSeat(std::uint64_t request, const room::SeatQuestion&) override {
        asked.push_back({request, true});
    }
    void TellSeats(const room::SeatNews&) override {}
    void AnswerOne(room::RoomCore& core, std::uint8_t how) {
        const auto [request, seat] = asked.front();
        asked.erase(asked.begin());
        if (seat) {
            static const room::SeatAnswer seats[] = {room::SeatAnswer::Seated,  room::SeatAnswer::Full,
                                                     room::SeatAnswer::Closed,  room::SeatAnswer::Gone,
                                                     room::SeatAnswer::Unknown, room::SeatAnswer::Unreached};
            core.SeatAnswered(request, seats[how % 6]);
            return;
        }
        static const room::NameAnswer answers[] = {
            {true, true, {}}, {true, false, "127.0.0.1:2"}, {false, false, {}}, {true, false, {}}};
        core.NameAnswered(request, answers[how & 3]);
    }
    std::string address = "127.0.0.1:1";
    std::vector<std::pair<std::uint64_t, bool>> asked;  // request, whether for a seat
};

std::vector<room::FleetProcess> OtherRooms(bool some) {
    if (!some) {
        return {};
    }
    room::FleetRoom listed{"v", {}, "Room1", 1, 2, true, true, false, {}};
    room::FleetRoom search{"v", {}, "Search", 1, 2, true, false, true, {}};
    return {room::FleetProcess{"127.0.0.1:2", {listed, search}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckingOutbox outbox;
    room::RoomCoreOptions options;
    options.maxBufferedCalls = 20;
    room::RoomCore core(outbox, nullptr, options);
    FuzzFleet fleet;
    const bool inFleet = size % 2 == 1;
    if (inFleet) {
        core.JoinFleet(fleet);
    }
    auto now = room::Clock::time_point{} + std::chrono::hours(1);
    for (room::PeerId peer = 1; peer <= 4; ++peer) {
        core.Connected(peer, "fuzz", now);
        auto hello = room::Encode(room::ClientMessage{room::msg::Hello{room::kProtocolVersion, "v", "p"}});
        core.Received(peer, std::span(*hello).subspan(4), now);
    }
    std::size_t at = 0;
    while (at + 3 <= size) {
        std::uint8_t head = data[at];
        room::PeerId peer = 1 + (head & 3);
        std::size_t length = (std::size_t{data[at + 1]} << 8) | data[at + 2];
        at += 3;
        length = std::min(length, size - at);
        now += std::chrono::milliseconds(head >> 2);
        if (!outbox.closed[peer]) {
            core.Received(peer, std::span(data + at, length), now);
            outbox.Drain(core);
        }
        if ((head >> 2) == 63) {
            core.Tick(now);
        }
        if (inFleet && !fleet.asked.empty() && (head & 4) != 0) {
            fleet.AnswerOne(core, head >> 3);
            outbox.Drain(core);
        }
        if (inFleet && (head >> 2) == 62) {
            core.SetFleetRooms(OtherRooms((head & 1) != 0));
            outbox.Drain(core);
        }
        at += length;
    }
    for (room::PeerId peer = 1; peer <= 4; ++peer) {
        core.Disconnected(peer, "end");
    }
    // Answers that come after their clients have gone make nothing.
    while (!fleet.asked.empty()) {
        fleet.AnswerOne(core, 0);
    }
    // A broken connection's seat is kept for a while for a rejoin; once that has passed, nothing is left.
    now += options.seatKept + std::chrono::seconds(1);
    core.Tick(now);
    if (core.RoomCount() != 0 || core.PeerCount() != 0) {
        std::fprintf(stderr, "rooms or peers outlived every connection\n");
        std::abort();
    }
    return 0;
}
