#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "net/room/RoomCore.h"

namespace tallyra::test {

namespace room = net::room;

// Drives the room core directly: each peer's frames are decoded into a queue the test reads, time is the
// test's to move.
class CoreHarness : public room::Outbox {
public:
    explicit CoreHarness(room::RoomCoreOptions options = {})
        : core_(
              *this, [this](std::string_view line) { log.emplace_back(line); }, options) {}

    room::PeerId Connect(std::string address = "") {
        room::PeerId id = nextPeer_++;
        if (address.empty()) {
            address = "127.0.0.1:" + std::to_string(40000 + id);
        }
        core_.Connected(id, address, now);
        return id;
    }

    // A connected peer that has said hello; its welcome is already read.
    room::PeerId Player(const std::string& name, const std::string& version = "v0.0.1") {
        room::PeerId id = Connect();
        Send(id, room::msg::Hello{room::kProtocolVersion, version, name});
        EXPECT_EQ(Take<room::msg::Welcome>(id).size(), 1u);
        return id;
    }

    void Send(room::PeerId peer, const room::ClientMessage& message) {
        room::Frame frame = room::Encode(message);
        SendPayload(peer, std::vector<std::uint8_t>(frame->begin() + 4, frame->end()));
    }
    void SendPayload(room::PeerId peer, const std::vector<std::uint8_t>& payload) {
        core_.Received(peer, payload, now);
        Drain();
    }

    // Peers whose frames are read at once, as a client does that keeps up; with holdDrains set, a room
    // list goes out a part per Drain call instead.
    void Drain() {
        while (!drainsAsked_.empty() && !holdDrains) {
            DrainOnce();
        }
    }
    // The core hears that every peer that asked has read what it was sent; whether any had asked.
    bool DrainOnce() {
        auto asked = std::move(drainsAsked_);
        drainsAsked_.clear();
        for (room::PeerId peer : asked) {
            core_.Drained(peer);
        }
        return !asked.empty();
    }
    bool holdDrains = false;

    // Everything the peer has been sent since the last read, in order.
    std::vector<room::ServerMessage> TakeAll(room::PeerId peer) {
        auto& queue = inbox_[peer];
        std::vector<room::ServerMessage> all(queue.begin(), queue.end());
        queue.clear();
        return all;
    }
    // The messages of one kind the peer has been sent; the rest of its queue is dropped.
    template <class T>
    std::vector<T> Take(room::PeerId peer) {
        std::vector<T> found;
        for (auto& message : TakeAll(peer)) {
            if (auto* m = std::get_if<T>(&message)) {
                found.push_back(std::move(*m));
            }
        }
        return found;
    }

    // Connects, says hello and enters the room by join-or-create; returns the actor number.
    std::int32_t Enter(room::PeerId peer, const std::string& roomName, room::RoomOptions options = {}) {
        Send(peer, room::msg::JoinOrCreateRoom{roomName, options});
        auto entered = Take<room::msg::RoomEntered>(peer);
        EXPECT_EQ(entered.size(), 1u) << "entering " << roomName;
        return entered.empty() ? 0 : entered[0].actor;
    }

    // Players "A" and "B" in one room by join-or-create, A first: actors 1 and 2, A the master.
    std::pair<room::PeerId, room::PeerId> Duel(const std::string& roomName = "R") {
        auto a = Player("A");
        auto b = Player("B");
        Enter(a, roomName);
        Enter(b, roomName);
        return {a, b};
    }

    bool Closed(room::PeerId peer) const { return closed_.contains(peer); }
    bool Logged(std::string_view text) const {
        for (const auto& line : log) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    room::RoomCore& Core() { return core_; }

    room::Clock::time_point now = room::Clock::time_point{} + std::chrono::hours(1);
    std::vector<std::string> log;

private:
    void Send(room::PeerId peer, const room::Frame& frame) override {
        ASSERT_FALSE(closed_.contains(peer)) << "a frame after the close";
        auto decoded = room::DecodeServerMessage(std::span(*frame).subspan(4));
        ASSERT_TRUE(decoded.message) << decoded.error.text;
        inbox_[peer].push_back(std::move(*decoded.message));
    }
    void Close(room::PeerId peer) override { closed_.insert(peer); }
    void NotifyWhenDrained(room::PeerId peer) override { drainsAsked_.push_back(peer); }

    room::RoomCore core_;
    room::PeerId nextPeer_ = 1;
    std::map<room::PeerId, std::deque<room::ServerMessage>> inbox_;
    std::set<room::PeerId> closed_;
    std::vector<room::PeerId> drainsAsked_;
};

}  // namespace tallyra::test
