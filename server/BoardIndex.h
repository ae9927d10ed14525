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

namespace server {

class Database;

// Every leaderboard of the backend in memory, ordered as the store orders them (higher value first; a tie
// to whoever reached the value first, then to the lower player row), with each entry's place counted in the
// tree, so a page at any position and a player's own position cost O(log n) whatever the board's size.
// The store stays the truth: the index is loaded from it at start and told of each value after its write
// has committed. Safe to use from any thread: readers share a lock, a write holds it for one tree step.
class BoardIndex {
public:
    // A board's entry as the store holds it; `player` is the player's row.
    struct Entry {
        std::int64_t player = 0;
        std::int32_t value = 0;
        std::int64_t updatedAt = 0;
    };

    // Replaces everything with the boards of the store's backend_statistics.
    void Load(Database& db);

    // A value the store now holds for a player. Writes of one player may be told out of their commit
    // order; since the store only ever raises a value, one not above the value held changes nothing.
    void Put(const std::string& titleId, const std::string& name, const Entry& entry);

    // Up to `count` entries from 0-based `start`, in board order; empty past the end.
    std::vector<Entry> Page(const std::string& titleId, const std::string& name, int start, int count) const;

    struct Rank {
        int position = 0;
        std::int32_t value = 0;
    };
    // The player's 0-based position on the whole board, or nothing when the player holds no value.
    std::optional<Rank> RankOf(const std::string& titleId, const std::string& name,
                               std::int64_t player) const;
    // The player's position among `others` and the player (a friends board): how many of them come first.
    std::optional<Rank> RankAmong(const std::string& titleId, const std::string& name, std::int64_t player,
                                  const std::vector<std::int64_t>& others) const;

    std::size_t Size(const std::string& titleId, const std::string& name) const;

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
