#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "server/Boards.h"
#include "server/RedisClient.h"

namespace server {

class Storage;

// The boards in Redis, shared by every HTTP process given the same Redis: a value one process posts is on
// the pages and ranks every other answers. A board is a sorted set scored by value whose members sort a
// tie in board order, and a hash from player to member to find a player's entry again; both are changed
// together by one script, so a board is never seen half-written. Pages and ranks are ZREVRANGE and
// ZREVRANK: O(log n) at any position. The two keys of a board share a hash tag (one Redis Cluster slot).
//
// The store stays the truth when Redis cannot be reached. A put that fails is kept (the highest value of each
// board and player, at most kKeptBound of them) and given to Redis before the next call of this process
// that reaches it; past the bound the kept entries are dropped and the boards are refilled from `storage`
// instead. A Redis that lost its data (restarted empty, flushed) lacks the key Load leaves, and the next
// call that finds it gone refills the boards too. A thread of the object's own also mends every
// kMendPeriod, so what one process kept reaches the boards that the others read even while it serves
// nothing. While one thread mends, the others' calls fail as if Redis were away (their puts are kept).
class RedisBoards : public Boards {
public:
    static constexpr std::size_t kKeptBound = 10000;
    static constexpr std::chrono::milliseconds kMendPeriod{500};

    // Without `storage` nothing is refilled: past the bound, kept entries are lost.
    explicit RedisBoards(RedisClient& redis, Storage* storage = nullptr);
    ~RedisBoards() override;
    RedisBoards(const RedisBoards&) = delete;
    RedisBoards& operator=(const RedisBoards&) = delete;

    // Adds every entry of the store (each only where it raises what Redis holds, so several processes may
    // load at once, and load while others serve), then leaves FilledKey.
    void Load(Database& db) override;
    void Put(const std::string& titleId, const std::string& name, const Entry& entry) override;
    std::vector<Entry> Page(const std::string& titleId, const std::string& name, int start,
                            int count) const override;
    std::optional<Rank> RankOf(const std::string& titleId, const std::string& name,
                               std::int64_t player) const override;
    std::optional<Rank> RankAmong(const std::string& titleId, const std::string& name, std::int64_t player,
                                  const std::vector<std::int64_t>& others) const override;
    std::size_t Size(const std::string& titleId, const std::string& name) const override;

    // The sorted set's key of a board, and its hash's.
    static std::string OrderKey(const std::string& titleId, const std::string& name);
    static std::string PlayersKey(const std::string& titleId, const std::string& name);
    // Set once the boards hold the whole store; a Redis without it lost its data.
    static constexpr const char* kFilledKey = "tallyra:boards:filled";

private:
    struct Script {
        std::string text;
        std::string sha1;
    };
    std::vector<std::string> PutCommand(const std::string& titleId, const std::string& name,
                                        const Entry& entry) const;
    // Runs the commands (EVALSHA of `script`), loading the script first when Redis does not know it yet.
    std::vector<RedisClient::Reply> RunScript(const Script& script,
                                              const std::vector<std::vector<std::string>>& commands) const;
    std::optional<Rank> RankIn(const std::string& titleId, const std::string& name, std::int64_t player,
                               const std::vector<std::int64_t>& others, bool among) const;

    void Fill(Database& db) const;
    // Gives Redis what it missed, when a call failed since the last mend: the kept puts, or the whole store.
    void Mend() const;
    void Keep(const std::string& titleId, const std::string& name, const Entry& entry) const;
    // Runs `call` after a mend; a failure leaves the boards to be mended by a later call.
    template <typename Call>
    auto Reaching(Call call) const -> decltype(call());
    // One reading command (through `script` when given), pipelined with a look at FilledKey: a Redis that
    // lost the boards is refilled before it is read.
    RedisClient::Reply Read(const Script* script, const std::vector<std::string>& command) const;

    RedisClient& redis_;
    Storage* storage_;
    Script put_;
    Script rank_;

    using KeptKey = std::tuple<std::string, std::string, std::int64_t>;  // title, board, player
    mutable std::mutex keptMutex_;
    mutable std::map<KeptKey, Entry> kept_;
    mutable bool refill_ = false;
    mutable std::uint64_t overflows_ = 0;
    // Set by any failure: the next call checks FilledKey and gives Redis what is kept.
    mutable std::atomic<bool> unsure_{false};
    mutable std::mutex mending_;

    std::mutex stopMutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread mender_;
};

}  // namespace server
