#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/room/Fleet.h"

namespace server::room {

struct RedisFleetOptions {
    std::string host = "127.0.0.1";
    int port = 6379;
    int database = 0;
    // The address this process's clients are sent to ("HOST:PORT"); it also names the process in Redis.
    std::string address;
    // A process that stops refreshing its keys (it died) has its rooms and names gone after this.
    std::chrono::milliseconds expiry{3'000};
    // How often it rewrites its keys and reads the others' (changes elsewhere are read at once).
    std::chrono::milliseconds refresh{500};
    // One Redis call's bound; past it the connection is dropped and made again.
    std::chrono::milliseconds timeout{1'000};
};

// Reads redis://HOST:PORT[/DB]; nothing (and *problem) when it is not such an address. No password in it:
// the fleet's Redis is reached on a private network.
std::optional<RedisFleetOptions> ParseRedisUrl(const std::string& url, std::string* problem);

// One room process's part of the fleet's shared state in Redis, on threads of its own, so the room thread
// never waits on Redis: it hands over its rooms and its questions and gets the answers posted back.
//
//   tallyra:fleet:processes           sorted set: process address -> Redis time (ms) of its last refresh
//   tallyra:fleet:process:ADDRESS     its rooms (EncodeFleetProcess), expiring after `expiry`
//   tallyra:fleet:name:ROOMKEY        the address of the process whose room has that name, expiring alike
//   tallyra:fleet:changed             channel: a process's rooms changed (message: its address)
//
// A name is claimed with SET NX; a process refreshes the names of its rooms with every refresh and deletes
// the names of rooms that have gone (only while they are still its own). Everything read back is bounded
// (entries, counts, names) and an entry that breaks a bound is skipped.
class RedisFleet final : public net::room::FleetLink {
public:
    using Post = std::function<void(std::function<void()>)>;  // runs the task on the room thread
    using RoomsSink = std::function<void(std::vector<net::room::FleetProcess> others)>;
    using AnswerSink = std::function<void(std::uint64_t request, net::room::NameAnswer answer)>;

    RedisFleet(RedisFleetOptions options, Post post, RoomsSink rooms, AnswerSink answers);
    ~RedisFleet() override;
    RedisFleet(const RedisFleet&) = delete;
    RedisFleet& operator=(const RedisFleet&) = delete;

    void Start();
    // Deletes this process's keys (best effort) and ends the threads.
    void Stop();

    const std::string& Address() const override { return options_.address; }
    void AskName(std::uint64_t request, const std::string& roomKey, bool claim) override;
    // This process's rooms now; the newest replaces any not yet written.
    void Publish(std::vector<net::room::FleetRoom> rooms);

private:
    struct Question {
        std::uint64_t request = 0;
        std::string key;
        bool claim = false;
    };
    struct Connection;

    void Work();
    void Listen();
    bool Answer(Connection& redis, std::deque<Question>& questions);
    bool Write(Connection& redis, const std::vector<net::room::FleetRoom>& rooms, bool changed);
    bool Read(Connection& redis);
    void Remove(Connection& redis);

    RedisFleetOptions options_;
    Post post_;
    RoomsSink rooms_;
    AnswerSink answers_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::deque<Question> questions_;
    std::optional<std::vector<net::room::FleetRoom>> published_;
    bool othersChanged_ = false;

    // The worker's own: the rooms last written, and the names they hold.
    std::vector<net::room::FleetRoom> written_;
    std::set<std::string> names_;
    std::chrono::steady_clock::time_point lastReachedOthers_{};
    bool viewEmptied_ = false;

    std::thread worker_;
    std::thread listener_;
};

}  // namespace server::room
