#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace server {

// The profile pictures already answered, as PNG bytes by user id and side, the least recently used going
// first once the bytes kept pass the budget. Drawing or scaling a picture costs far more than the answer
// is worth to an anonymous caller, so each (id, side) is drawn once while it stays in the cache.
class PictureCache {
public:
    using Png = std::shared_ptr<const std::string>;

    explicit PictureCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The cached picture, or the one `draw` makes (kept unless the user's picture changed meanwhile).
    // `version` is the stored picture's: one kept for another version is drawn again (a picture changed
    // through another server process on the same store).
    Png Get(std::int64_t userId, int side, const std::function<std::string()>& draw,
            std::int64_t version = 0);
    // Forgets every side of the user's picture (after an upload).
    void Forget(std::int64_t userId);

    std::size_t Bytes() const;

private:
    using Key = std::pair<std::int64_t, int>;
    struct Entry {
        Png png;
        std::int64_t version = 0;
        std::list<Key>::iterator use;
    };

    mutable std::mutex mutex_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::map<Key, Entry> entries_;
    std::list<Key> uses_;  // most recent first
    // Bumped by each Forget, so a picture drawn from what was stored before an upload is not kept.
    std::uint64_t epoch_ = 0;
};

}  // namespace server
