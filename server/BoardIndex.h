#pragma once

#include <cstdint>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/Boards.h"

namespace server {

// The boards of one process, in memory: the embedded default. Each entry's place is counted in the tree;
// readers share a lock, a write holds it for one tree step. Several processes on one store each hold their
// own, which misses the updates the others serve (RedisBoards is shared).
class BoardIndex : public Boards {
public:
    // Replaces everything with the boards of the store's backend_statistics.
    void Load(Database& db) override;
    void Put(const std::string& titleId, const std::string& name, const Entry& entry) override;
    std::vector<Entry> Page(const std::string& titleId, const std::string& name, int start,
                            int count) const override;
    std::optional<Rank> RankOf(const std::string& titleId, const std::string& name,
                               std::int64_t player) const override;
    std::optional<Rank> RankAmong(const std::string& titleId, const std::string& name, std::int64_t player,
                                  const std::vector<std::int64_t>& others) const override;
    std::size_t Size(const std::string& titleId, const std::string& name) const override;

private:
    // Board order: what sorts first is higher on the board.
    struct Before {
        bool operator()(const Entry& a, const Entry& b) const {
            if (a.value != b.value) {
                return a.value > b.value;
            }
            if (a.updatedAt != b.updatedAt) {
                return a.updatedAt < b.updatedAt;
            }
            return a.player < b.player;
        }
    };
    using Tree = __gnu_pbds::tree<Entry, __gnu_pbds::null_type, Before, __gnu_pbds::rb_tree_tag,
                                  __gnu_pbds::tree_order_statistics_node_update>;
    struct Board {
        Tree order;
        // Each player's entry in `order`, to find it again when the value rises.
        std::unordered_map<std::int64_t, Entry> byPlayer;
    };
    using BoardKey = std::pair<std::string, std::string>;

    const Board* Find(const std::string& titleId, const std::string& name) const;
    static void PutLocked(Board& board, const Entry& entry);

    mutable std::shared_mutex mutex_;
    std::map<BoardKey, Board> boards_;
};

}  // namespace server
