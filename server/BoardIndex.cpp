/*
 * Keeps each leaderboard in memory as two views of the same entries: a tree in board order for
 * pages and places, and a map by player for finding what someone holds. Load and Put both go
 * through PutLocked, which keeps the two in step and lets a value only rise. Find and PutLocked
 * take no lock themselves, so shared boards may be passed to them only under the mutex.
 */
#include "server/BoardIndex.h"

#include <mutex>

#include "server/Database.h"

namespace server {

// The new boards are built aside and swapped in under the lock, so readers are held up only for
// the swap.
void BoardIndex::Load(Database& db) {
    std::map<BoardKey, Board> boards;
    auto rows = db.Prepare("SELECT title_id, name, player, value, updated_at FROM backend_statistics");
    BoardKey key;
    Board* board = nullptr;
    while (rows->Step()) {
        std::string titleId = rows->Text(0);
        std::string name = rows->Text(1);
        // Consecutive rows of one board reuse the pointer, which stays valid because inserting
        // into a std::map moves no other element.
        if (board == nullptr || key.first != titleId || key.second != name) {
            key = {std::move(titleId), std::move(name)};
            board = &boards[key];
        }
        PutLocked(*board, {rows->Int(2), static_cast<std::int32_t>(rows->Int(3)), rows->Int(4)});
    }
    std::unique_lock lock(mutex_);
    boards_.swap(boards);
}

void BoardIndex::Put(const std::string& titleId, const std::string& name, const Entry& entry) {
    std::unique_lock lock(mutex_);
    PutLocked(boards_[{titleId, name}], entry);
}

void BoardIndex::PutLocked(Board& board, const Entry& entry) {
    auto [held, added] = board.byPlayer.try_emplace(entry.player, entry);
    if (!added) {
        // An equal value is ignored too, so the player keeps the earlier time and the place it
        // earned.
        if (entry.value <= held->second.value) {
            return;
        }
        // The tree finds an entry by value, time and player, so the old one must be erased before
        // it is overwritten.
        board.order.erase(held->second);
        held->second = entry;
    }
    board.order.insert(entry);
}

const BoardIndex::Board* BoardIndex::Find(const std::string& titleId, const std::string& name) const {
    auto found = boards_.find({titleId, name});
    return found == boards_.end() ? nullptr : &found->second;
}

std::vector<BoardIndex::Entry> BoardIndex::Page(const std::string& titleId, const std::string& name,
                                                int start, int count) const {
    std::shared_lock lock(mutex_);
    std::vector<Entry> page;
    const Board* board = Find(titleId, name);
    if (board == nullptr || start < 0 || static_cast<std::size_t>(start) >= board->order.size()) {
        return page;
    }
    for (auto it = board->order.find_by_order(start);
         it != board->order.end() && static_cast<int>(page.size()) < count; ++it) {
        page.push_back(*it);
    }
    return page;
}

std::optional<BoardIndex::Rank> BoardIndex::RankOf(const std::string& titleId, const std::string& name,
                                                   std::int64_t player) const {
    std::shared_lock lock(mutex_);
    const Board* board = Find(titleId, name);
    if (board == nullptr) {
        return std::nullopt;
    }
    auto held = board->byPlayer.find(player);
    if (held == board->byPlayer.end()) {
        return std::nullopt;
    }
    // order_of_key counts the entries that sort before this one, so the leader gets 0.
    return Rank{static_cast<int>(board->order.order_of_key(held->second)), held->second.value};
}

std::optional<BoardIndex::Rank> BoardIndex::RankAmong(const std::string& titleId, const std::string& name,
                                                      std::int64_t player,
                                                      const std::vector<std::int64_t>& others) const {
    std::shared_lock lock(mutex_);
    const Board* board = Find(titleId, name);
    if (board == nullptr) {
        return std::nullopt;
    }
    auto own = board->byPlayer.find(player);
    if (own == board->byPlayer.end()) {
        return std::nullopt;
    }
    Rank rank{0, own->second.value};
    for (std::int64_t other : others) {
        auto held = board->byPlayer.find(other);
        // With an own value of 80 and others at 90, 70 and an earlier 80, two sort before it and
        // the position is 2.
        if (other != player && held != board->byPlayer.end() && Before{}(held->second, own->second)) {
            ++rank.position;
        }
    }
    return rank;
}

std::size_t BoardIndex::Size(const std::string& titleId, const std::string& name) const {
    std::shared_lock lock(mutex_);
    const Board* board = Find(titleId, name);
    return board == nullptr ? 0 : board->order.size();
}

}  // namespace server
