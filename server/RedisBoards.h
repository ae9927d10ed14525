#pragma once

#include <string>
#include <vector>

#include "server/Boards.h"
#include "server/RedisClient.h"

namespace server {

// The boards in Redis, shared by every HTTP process given the same Redis: a value one process posts is on
// the pages and ranks every other answers. A board is a sorted set scored by value whose members sort a
// tie in board order, and a hash from player to member to find a player's entry again; both are changed
// together by one script, so a board is never seen half-written. Pages and ranks are ZREVRANGE and
// ZREVRANK: O(log n) at any position. The two keys of a board share a hash tag (one Redis Cluster slot).
class RedisBoards : public Boards {
public:
    explicit RedisBoards(RedisClient& redis);

    // Adds every entry of the store (each only where it raises what Redis holds, so several processes may
    // load at once, and load while others serve).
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

    RedisClient& redis_;
    Script put_;
    Script rank_;
};

}  // namespace server
