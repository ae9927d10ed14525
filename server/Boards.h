#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

class Database;

// Every leaderboard of the backend in board order (higher value first; a tie to whoever reached the value
// first, then to the lower player row), answering a page at any position and a player's own position in
// O(log n) whatever the board's size. The store stays the truth: the boards are filled from it at start and
// told of each value after its write has committed. Safe to use from any thread.
class Boards {
public:
    // A board's entry as the store holds it; `player` is the player's row.
    struct Entry {
        std::int64_t player = 0;
        std::int32_t value = 0;
        std::int64_t updatedAt = 0;
    };
    struct Rank {
        int position = 0;
        std::int32_t value = 0;
    };

    virtual ~Boards() = default;

    // Takes in the boards of the store's backend_statistics.
    virtual void Load(Database& db) = 0;

    // A value the store now holds for a player. Writes of one player may be told out of their commit
    // order, and by several processes; since the store only ever raises a value, one not above the value
    // held changes nothing.
    virtual void Put(const std::string& titleId, const std::string& name, const Entry& entry) = 0;

    // Up to `count` entries from 0-based `start`, in board order; empty past the end.
    virtual std::vector<Entry> Page(const std::string& titleId, const std::string& name, int start,
                                    int count) const = 0;

    // The player's 0-based position on the whole board, or nothing when the player holds no value.
    virtual std::optional<Rank> RankOf(const std::string& titleId, const std::string& name,
                                       std::int64_t player) const = 0;
    // The player's position among `others` and the player (a friends board): how many of them come first.
    virtual std::optional<Rank> RankAmong(const std::string& titleId, const std::string& name,
                                          std::int64_t player,
                                          const std::vector<std::int64_t>& others) const = 0;

    virtual std::size_t Size(const std::string& titleId, const std::string& name) const = 0;
};

}  // namespace server
