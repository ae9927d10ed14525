/*
 * Serves pictures from a map and keeps a use-ordered list beside it for eviction. Each map entry
 * owns one list node, and bytes_ is the sum of the sizes kept, so the three change together under
 * mutex_. Get releases the lock while drawing and uses epoch_ to notice a Forget in between.
 */
#include "server/PictureCache.h"

namespace server {

PictureCache::Png PictureCache::Get(std::int64_t userId, int side, const std::function<std::string()>& draw,
                                    std::int64_t version) {
    const Key key{userId, side};
    std::uint64_t epoch;
    {
        std::lock_guard lock(mutex_);
        if (auto found = entries_.find(key); found != entries_.end()) {
            if (found->second.version == version) {
                // Moves the node without invalidating the iterator stored in the entry.
                uses_.splice(uses_.begin(), uses_, found->second.use);
                return found->second.png;
            }
            bytes_ -= found->second.png->size();
            uses_.erase(found->second.use);
            entries_.erase(found);
        }
        epoch = epoch_;
    }
    // Drawn outside the lock: two callers may draw the same picture once each, never the cache stalled.
    auto png = std::make_shared<const std::string>(draw());
    std::lock_guard lock(mutex_);
    // The caller still gets its picture, but it is not kept if a Forget ran, another caller stored
    // the key first, or it alone exceeds the budget.
    if (epoch != epoch_ || entries_.count(key) || png->size() > budget_) {
        return png;
    }
    uses_.push_front(key);
    entries_.emplace(key, Entry{png, version, uses_.begin()});
    bytes_ += png->size();
    // Ends before reaching the new entry at the front, which fits the budget by itself.
    while (bytes_ > budget_) {
        auto oldest = entries_.find(uses_.back());
        bytes_ -= oldest->second.png->size();
        entries_.erase(oldest);
        uses_.pop_back();
    }
    return png;
}

void PictureCache::Forget(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    ++epoch_;
    for (auto it = entries_.lower_bound({userId, 0}); it != entries_.end() && it->first.first == userId;) {
        bytes_ -= it->second.png->size();
        uses_.erase(it->second.use);
        it = entries_.erase(it);
    }
}

std::size_t PictureCache::Bytes() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace server
