#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "net/room/Fleet.h"

namespace server::room {

struct RedisFleetOptions {
    std::string host = "127.0.0.1";
    int port = 6379;
    int database = 0;
    // Given with AUTH first on every connection when not empty (Redis's requirepass); never logged.
    std::string password;
    // The address this process's clients are sent to ("HOST:PORT"); it also names the process in Redis.
    std::string address;
    // A process that stops refreshing its keys (it died) has its rooms and names gone after this.
    std::chrono::milliseconds expiry{3'000};
    // How often it rewrites its keys and reads the others' (changes elsewhere are read at once).
    std::chrono::milliseconds refresh{500};
    // One Redis call's bound; past it the connection is dropped and made again.
    std::chrono::milliseconds timeout{1'000};

    // A seat held for a player sent to another process is its for this long; then it is free again.
    std::chrono::milliseconds seatHold{9'000};

    // A room name's key lives this long unless renewed. Past the expiry it no longer binds: its holder's
    // alive key is gone, and another process may take the name.
    std::chrono::milliseconds NameExpiry() const { return expiry * 10; }
};

// One room process's part of the fleet's shared state in Redis, on threads of its own, so the room thread
// never waits on Redis: it hands over its rooms and its questions and gets the answers posted back.
//
//   tallyra:fleet:processes           sorted set: process address -> Redis time (ms) of its last refresh
//   tallyra:fleet:alive:ADDRESS       the generation of its entry; expires after `expiry` unless refreshed
//   tallyra:fleet:process:ADDRESS     its rooms (EncodeFleetProcess), expiring alike
//   tallyra:fleet:name:ROOMKEY        the address of the process whose room has that name, expiring after
//                                     `NameExpiry()`; a name whose holder's alive key is gone is free
//   tallyra:fleet:seats:ROOMKEY       hash: the room's seats (owner, capacity, open, seated, and each held
//                                     seat as hold:TICKET -> Redis time (ms) it runs out), renewed with the
//                                     name; a seat is taken or held in one script, which counts both
//   tallyra:fleet:changed             channel: a process's rooms changed (message: its address)
//
// What a refresh costs does not grow with the rooms: the entry is written only when the rooms changed (a
// new generation), each period only extends the expiry of the entry and the alive key, and the names are
// renewed a slice at a time, each well within its longer expiry. Readers fetch only the entries whose
// generation moved, and the room thread hears of the others only when something of theirs changed. A name
// is claimed with SET NX; a process deletes the names of rooms that have gone (only while they are still
// its own). Everything read back is bounded (entries, counts, names) and an entry that breaks a bound is
// skipped.
class RedisFleet final : public net::room::FleetLink {
public:
    using Post = std::function<void(std::function<void()>)>;  // runs the task on the room thread
    using RoomsSink = std::function<void(std::vector<net::room::FleetProcess> others)>;
    using AnswerSink = std::function<void(std::uint64_t request, net::room::NameAnswer answer)>;
    using SeatSink = std::function<void(std::uint64_t request, net::room::SeatAnswer answer)>;

    RedisFleet(RedisFleetOptions options, Post post, RoomsSink rooms, AnswerSink answers, SeatSink seats);
    ~RedisFleet() override;
    RedisFleet(const RedisFleet&) = delete;
    RedisFleet& operator=(const RedisFleet&) = delete;

    void Start();
    // Deletes this process's keys (best effort) and ends the threads.
    void Stop();

    const std::string& Address() const override { return options_.address; }
    void AskName(std::uint64_t request, const std::string& roomKey, bool claim) override;
    void AskSeat(std::uint64_t request, const net::room::SeatQuestion& question) override;
    void TellSeats(const net::room::SeatNews& news) override;
    // This process's rooms now; the newest replaces any not yet written.
    void Publish(std::vector<net::room::FleetRoom> rooms);

private:
    struct Question {
        std::uint64_t request = 0;
        std::string key;
        bool claim = false;
    };
    struct SeatAsked {
        std::uint64_t request = 0;
        net::room::SeatQuestion question;
    };
    using SeatWork = std::variant<SeatAsked, net::room::SeatNews>;
    struct Connection;

    void Work();
    void Listen();
    bool Answer(Connection& redis, std::deque<Question>& questions);
    bool Seats(Connection& redis, std::deque<SeatWork>& seats);
    void SeatsUnreached(std::deque<SeatWork>& seats);
    bool Write(Connection& redis, const std::vector<net::room::FleetRoom>& rooms, bool rewrite, bool due);
    bool Read(Connection& redis);
    void Remove(Connection& redis);

    // What this worker last read of another process.
    struct Seen {
        std::string generation;
        net::room::FleetProcess process;
    };

    RedisFleetOptions options_;
    Post post_;
    RoomsSink rooms_;
    AnswerSink answers_;
    SeatSink seatAnswers_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<Question> questions_;
    std::deque<SeatWork> seats_;  // in the order given
    std::optional<std::vector<net::room::FleetRoom>> published_;
    bool othersChanged_ = false;

    // The worker's own: the rooms last written, their generation, and the names they hold (renewed a
    // slice at a time, from after `renewedTo_` on).
    std::vector<net::room::FleetRoom> written_;
    std::uint64_t generation_ = 0;
    std::string instance_;
    std::set<std::string> names_;
    std::string renewedTo_;
    bool alive_ = false;  // this process's alive key is written since the connection was made
    // The other processes as last read, by address.
    std::map<std::string, Seen> seen_;
    std::chrono::steady_clock::time_point lastReachedOthers_{};
    bool viewEmptied_ = false;

    std::thread worker_;
    std::thread listener_;
};

}  // namespace server::room
