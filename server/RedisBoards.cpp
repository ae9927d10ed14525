#include "server/RedisBoards.h"

#include <hiredis/hiredis.h>
#include <openssl/sha.h>
#include <spdlog/spdlog.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "server/Database.h"
#include "server/Storage.h"
#include "server/StorageError.h"

namespace server {
namespace {

// KEYS: order, players. ARGV: player, value, member, and more such triples. Raises each player's entry where
// the value is above the one held; returns how many it raised.
constexpr const char* kPutScript = R"(
local raised = 0
for i = 1, #ARGV, 3 do
  local held = redis.call('HGET', KEYS[2], ARGV[i])
  local value = held and redis.call('ZSCORE', KEYS[1], held)
  if not (value and tonumber(value) >= tonumber(ARGV[i + 1])) then
    if held then redis.call('ZREM', KEYS[1], held) end
    redis.call('ZADD', KEYS[1], ARGV[i + 1], ARGV[i + 2])
    redis.call('HSET', KEYS[2], ARGV[i], ARGV[i + 2])
    raised = raised + 1
  end
end
return raised
)";

// KEYS: order, players. ARGV: player, then others. Nil when the player holds no value; else the player's
// position on the board, how many of the others come first, and the player's value.
constexpr const char* kRankScript = R"(
local own = redis.call('HGET', KEYS[2], ARGV[1])
if not own then return false end
local at = redis.call('ZREVRANK', KEYS[1], own)
local ahead = 0
for i = 2, #ARGV do
  if ARGV[i] ~= ARGV[1] then
    local other = redis.call('HGET', KEYS[2], ARGV[i])
    if other and redis.call('ZREVRANK', KEYS[1], other) < at then ahead = ahead + 1 end
  end
end
return {at, ahead, redis.call('ZSCORE', KEYS[1], own)}
)";

// Rows read from the store a round trip at start; one script call takes a board's share of them (a call
// holds Redis for about a millisecond).
constexpr std::size_t kLoadBatch = 4000;
constexpr std::size_t kEntriesPerCall = 500;
constexpr std::uint64_t kHighest = std::numeric_limits<std::int64_t>::max();

std::string Sha1Hex(const std::string& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    std::string hex;
    char pair[3];
    for (unsigned char byte : digest) {
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        hex += pair;
    }
    return hex;
}

void PutBigEndian(std::string& out, std::uint64_t value) {
    for (int shift = 56; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

std::uint64_t GetBigEndian(const char* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

// Within one value Redis orders members bytewise, and ZREVRANGE reverses that: the earlier time, then the
// lower player, must be the greater member, so both are stored as (highest - x), big-endian.
std::string Member(const Boards::Entry& entry) {
    std::string member;
    PutBigEndian(member, kHighest - static_cast<std::uint64_t>(entry.updatedAt));
    PutBigEndian(member, kHighest - static_cast<std::uint64_t>(entry.player));
    return member;
}

std::int64_t ToInt(const redisReply& reply) {
    if (reply.type == REDIS_REPLY_INTEGER) {
        return reply.integer;
    }
    std::int64_t value = 0;
    if (reply.type != REDIS_REPLY_STRING ||
        std::from_chars(reply.str, reply.str + reply.len, value).ec != std::errc{}) {
        throw StorageError("redis: a board held a value that is not a whole number", SQLITE_CORRUPT);
    }
    return value;
}

// The key's middle, the board itself, in braces (its hash tag) and unambiguous whatever the two hold.
std::string BoardTag(const std::string& titleId, const std::string& name) {
    return "tallyra:board:{" + std::to_string(titleId.size()) + ":" + titleId + ":" + name + "}";
}

}  // namespace

RedisBoards::RedisBoards(RedisClient& redis, Storage* storage)
    : redis_(redis),
      storage_(storage),
      put_{kPutScript, Sha1Hex(kPutScript)},
      rank_{kRankScript, Sha1Hex(kRankScript)} {
    mender_ = std::thread([this] {
        std::unique_lock lock(stopMutex_);
        while (!stopped_.wait_for(lock, kMendPeriod, [this] { return stop_; })) {
            if (!unsure_) {
                continue;
            }
            lock.unlock();
            try {
                Mend();
            } catch (const std::exception&) {
                // Redis, or the store, is still away: a later turn tries again.
            }
            lock.lock();
        }
    });
}

RedisBoards::~RedisBoards() {
    {
        std::lock_guard lock(stopMutex_);
        stop_ = true;
    }
    stopped_.notify_all();
    mender_.join();
}

std::string RedisBoards::OrderKey(const std::string& titleId, const std::string& name) {
    return BoardTag(titleId, name) + ":order";
}

std::string RedisBoards::PlayersKey(const std::string& titleId, const std::string& name) {
    return BoardTag(titleId, name) + ":players";
}

std::vector<RedisClient::Reply> RedisBoards::RunScript(
    const Script& script, const std::vector<std::vector<std::string>>& commands) const {
    try {
        return redis_.Pipeline(commands);
    } catch (const StorageError& error) {
        if (std::string_view(error.what()).find("NOSCRIPT") == std::string_view::npos) {
            throw;
        }
    }
    // A Redis that restarted or flushed its scripts: the commands change nothing twice, so all go again.
    redis_.Command({"SCRIPT", "LOAD", script.text});
    return redis_.Pipeline(commands);
}

std::vector<std::string> RedisBoards::PutCommand(const std::string& titleId, const std::string& name,
                                                 const Entry& entry) const {
    return {"EVALSHA",
            put_.sha1,
            "2",
            OrderKey(titleId, name),
            PlayersKey(titleId, name),
            std::to_string(entry.player),
            std::to_string(entry.value),
            Member(entry)};
}

void RedisBoards::Load(Database& db) {
    Fill(db);
}

void RedisBoards::Fill(Database& db) const {
    auto rows = db.Prepare("SELECT title_id, name, player, value, updated_at FROM backend_statistics");
    // The batch's commands, the last one of each board still open for more entries.
    std::vector<std::vector<std::string>> batch;
    std::map<std::pair<std::string, std::string>, std::size_t> open;
    std::size_t entries = 0;
    auto flush = [&] {
        if (!batch.empty()) {
            RunScript(put_, batch);
        }
        batch.clear();
        open.clear();
        entries = 0;
    };
    while (rows->Step()) {
        std::pair<std::string, std::string> board{rows->Text(0), rows->Text(1)};
        const Entry entry{rows->Int(2), static_cast<std::int32_t>(rows->Int(3)), rows->Int(4)};
        auto at = open.find(board);
        if (at == open.end() || (batch[at->second].size() - 5) / 3 >= kEntriesPerCall) {
            batch.push_back(PutCommand(board.first, board.second, entry));
            open[board] = batch.size() - 1;
        } else {
            auto& command = batch[at->second];
            command.insert(command.end(),
                           {std::to_string(entry.player), std::to_string(entry.value), Member(entry)});
        }
        if (++entries == kLoadBatch) {
            flush();
        }
    }
    flush();
    redis_.Command({"SET", kFilledKey, "1"});
}

void RedisBoards::Keep(const std::string& titleId, const std::string& name, const Entry& entry) const {
    std::lock_guard lock(keptMutex_);
    unsure_ = true;
    // Kept even while a refill is due: one that runs now may have read the store before this committed.
    // The store only raises a value, and a tie went to whoever reached it first: keep the best of each.
    auto [at, added] = kept_.try_emplace({titleId, name, entry.player}, entry);
    if (!added && (entry.value > at->second.value ||
                   (entry.value == at->second.value && entry.updatedAt < at->second.updatedAt))) {
        at->second = entry;
    }
    if (kept_.size() > kKeptBound) {
        kept_.clear();
        refill_ = true;
        ++overflows_;
    }
}

void RedisBoards::Mend() const {
    if (!unsure_) {
        return;
    }
    std::unique_lock mending(mending_, std::try_to_lock);
    if (!mending.owns_lock()) {
        throw StorageError("redis: the boards are being mended", SQLITE_BUSY);
    }
    std::map<KeptKey, Entry> kept;
    bool refill = false;
    std::uint64_t overflows = 0;
    {
        std::lock_guard lock(keptMutex_);
        if (!unsure_) {
            return;
        }
        kept = kept_;
        refill = refill_;
        overflows = overflows_;
    }
    const bool lost = storage_ != nullptr && ToInt(*redis_.Command({"EXISTS", kFilledKey})) == 0;
    if ((refill || lost) && storage_ != nullptr) {
        spdlog::warn("backend: leaderboards refilled from the store into {}: {}", redis_.Description(),
                     lost ? "it had lost them" : "more updates missed it than are kept");
        auto db = storage_->Acquire();
        Fill(*db);
    } else if (!kept.empty()) {
        std::vector<std::vector<std::string>> commands;
        for (const auto& [key, entry] : kept) {
            commands.push_back(PutCommand(std::get<0>(key), std::get<1>(key), entry));
            if (commands.size() == kEntriesPerCall) {
                RunScript(put_, commands);
                commands.clear();
            }
        }
        if (!commands.empty()) {
            RunScript(put_, commands);
        }
    }
    std::lock_guard lock(keptMutex_);
    // What was kept while this ran, or dropped and kept again, is mended by a later call.
    for (const auto& [key, entry] : kept) {
        auto at = kept_.find(key);
        if (at != kept_.end() && at->second.value == entry.value && at->second.updatedAt == entry.updatedAt) {
            kept_.erase(at);
        }
    }
    if (overflows_ == overflows) {
        refill_ = false;
    }
    unsure_ = refill_ || !kept_.empty();
}

template <typename Call>
auto RedisBoards::Reaching(Call call) const -> decltype(call()) {
    try {
        Mend();
        return call();
    } catch (...) {
        unsure_ = true;
        throw;
    }
}

RedisClient::Reply RedisBoards::Read(const Script* script, const std::vector<std::string>& command) const {
    return Reaching([&] {
        std::vector<std::vector<std::string>> commands = {command};
        if (storage_ != nullptr) {
            commands.insert(commands.begin(), {"EXISTS", kFilledKey});
        }
        auto run = [&] {
            return script != nullptr ? RunScript(*script, commands) : redis_.Pipeline(commands);
        };
        auto replies = run();
        if (storage_ != nullptr && ToInt(*replies.front()) == 0) {
            unsure_ = true;
            Mend();
            replies = run();
        }
        return std::move(replies.back());
    });
}

void RedisBoards::Put(const std::string& titleId, const std::string& name, const Entry& entry) {
    try {
        Mend();
        RunScript(put_, {PutCommand(titleId, name, entry)});
    } catch (...) {
        // The store has it, whatever failed here (Redis, or a refill's store connection).
        Keep(titleId, name, entry);
        throw;
    }
}

std::vector<Boards::Entry> RedisBoards::Page(const std::string& titleId, const std::string& name, int start,
                                             int count) const {
    std::vector<Entry> page;
    if (start < 0 || count <= 0) {
        return page;
    }
    auto reply = Read(nullptr, {"ZREVRANGE", OrderKey(titleId, name), std::to_string(start),
                                std::to_string(static_cast<std::int64_t>(start) + count - 1), "WITHSCORES"});
    if (reply->type != REDIS_REPLY_ARRAY) {
        return page;
    }
    for (std::size_t i = 0; i + 1 < reply->elements; i += 2) {
        const redisReply& member = *reply->element[i];
        if (member.type != REDIS_REPLY_STRING || member.len != 16) {
            throw StorageError("redis: a board held a member of another form", SQLITE_CORRUPT);
        }
        page.push_back({static_cast<std::int64_t>(kHighest - GetBigEndian(member.str + 8)),
                        static_cast<std::int32_t>(ToInt(*reply->element[i + 1])),
                        static_cast<std::int64_t>(kHighest - GetBigEndian(member.str))});
    }
    return page;
}

std::optional<Boards::Rank> RedisBoards::RankIn(const std::string& titleId, const std::string& name,
                                                std::int64_t player, const std::vector<std::int64_t>& others,
                                                bool among) const {
    std::vector<std::string> command = {"EVALSHA",
                                        rank_.sha1,
                                        "2",
                                        OrderKey(titleId, name),
                                        PlayersKey(titleId, name),
                                        std::to_string(player)};
    for (std::int64_t other : others) {
        command.push_back(std::to_string(other));
    }
    auto answer = Read(&rank_, command);
    const redisReply& reply = *answer;
    if (reply.type != REDIS_REPLY_ARRAY || reply.elements != 3) {
        return std::nullopt;
    }
    return Rank{static_cast<int>(ToInt(*reply.element[among ? 1 : 0])),
                static_cast<std::int32_t>(ToInt(*reply.element[2]))};
}

std::optional<Boards::Rank> RedisBoards::RankOf(const std::string& titleId, const std::string& name,
                                                std::int64_t player) const {
    return RankIn(titleId, name, player, {}, false);
}

std::optional<Boards::Rank> RedisBoards::RankAmong(const std::string& titleId, const std::string& name,
                                                   std::int64_t player,
                                                   const std::vector<std::int64_t>& others) const {
    return RankIn(titleId, name, player, others, true);
}

std::size_t RedisBoards::Size(const std::string& titleId, const std::string& name) const {
    auto reply = Read(nullptr, {"ZCARD", OrderKey(titleId, name)});
    return static_cast<std::size_t>(ToInt(*reply));
}

}  // namespace server
