#include "server/room/RedisFleet.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>

namespace server::room {
namespace {

const std::string kProcesses = "tallyra:fleet:processes";
const std::string kProcessPrefix = "tallyra:fleet:process:";
const std::string kNamePrefix = "tallyra:fleet:name:";
const std::string kChanged = "tallyra:fleet:changed";
// Processes read at most; a fleet of more is not one this layout serves.
constexpr int kMaxProcesses = 256;
// Deletes a name only while it is still this process's.
const char* const kReleaseScript =
    "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) end return 0";

timeval ToTimeval(std::chrono::milliseconds ms) {
    return timeval{static_cast<time_t>(ms.count() / 1000),
                   static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

using Reply = std::unique_ptr<redisReply, decltype(&freeReplyObject)>;

}  // namespace

std::optional<RedisFleetOptions> ParseRedisUrl(const std::string& url, std::string* problem) {
    auto fail = [&](const std::string& why) -> std::optional<RedisFleetOptions> {
        if (problem != nullptr) {
            *problem = why;
        }
        return std::nullopt;
    };
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) {
        return fail("a Redis address starts with redis://");
    }
    std::string rest = url.substr(scheme.size());
    if (rest.find('@') != std::string::npos) {
        return fail("no password in the Redis address: reach Redis on a private network");
    }
    RedisFleetOptions options;
    if (auto slash = rest.find('/'); slash != std::string::npos) {
        const std::string db = rest.substr(slash + 1);
        rest = rest.substr(0, slash);
        if (!db.empty()) {
            auto [end, error] = std::from_chars(db.data(), db.data() + db.size(), options.database);
            if (error != std::errc() || end != db.data() + db.size() || options.database < 0) {
                return fail("bad Redis database number " + db);
            }
        }
    }
    auto colon = rest.rfind(':');
    if (colon == std::string::npos) {
        options.host = rest;
    } else {
        options.host = rest.substr(0, colon);
        const std::string port = rest.substr(colon + 1);
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), options.port);
        if (error != std::errc() || end != port.data() + port.size() || options.port <= 0 ||
            options.port > 65535) {
            return fail("bad Redis port " + port);
        }
    }
    if (options.host.size() > 2 && options.host.front() == '[' && options.host.back() == ']') {
        options.host = options.host.substr(1, options.host.size() - 2);
    }
    if (options.host.empty()) {
        return fail("no Redis host");
    }
    return options;
}

// One blocking connection, made again after any failure; only its own thread uses it.
struct RedisFleet::Connection {
    explicit Connection(const RedisFleetOptions& options) : options(options) {}
    ~Connection() { Drop(); }

    const RedisFleetOptions& options;
    redisContext* context = nullptr;
    std::chrono::steady_clock::time_point retryAt{};

    bool Ready() {
        if (context != nullptr) {
            return true;
        }
        if (std::chrono::steady_clock::now() < retryAt) {
            return false;
        }
        retryAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        const timeval timeout = ToTimeval(options.timeout);
        context = redisConnectWithTimeout(options.host.c_str(), options.port, timeout);
        if (context == nullptr || context->err != 0) {
            Fail("cannot reach Redis at " + options.host + ":" + std::to_string(options.port));
            return false;
        }
        redisSetTimeout(context, timeout);
        if (options.database != 0) {
            Reply selected = Command({"SELECT", std::to_string(options.database)});
            if (!selected || selected->type == REDIS_REPLY_ERROR) {
                Fail("cannot select Redis database " + std::to_string(options.database));
                return false;
            }
        }
        return true;
    }
    void Fail(const std::string& what) {
        spdlog::warn("room fleet: {}{}", what,
                     context != nullptr && context->err != 0 ? std::string(": ") + context->errstr : "");
        Drop();
    }
    void Drop() {
        if (context != nullptr) {
            redisFree(context);
            context = nullptr;
        }
    }
    // Queues one command (binary-safe arguments) for GetReply.
    void Append(const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const auto& arg : args) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        redisAppendCommandArgv(context, static_cast<int>(args.size()), argv.data(), lengths.data());
    }
    // The next reply; nothing (and the connection dropped) when Redis did not answer.
    Reply GetReply() {
        void* reply = nullptr;
        if (context == nullptr || redisGetReply(context, &reply) != REDIS_OK || reply == nullptr) {
            Fail("Redis did not answer");
            return Reply(nullptr, freeReplyObject);
        }
        return Reply(static_cast<redisReply*>(reply), freeReplyObject);
    }
    Reply Command(const std::vector<std::string>& args) {
        Append(args);
        return GetReply();
    }
};

RedisFleet::RedisFleet(RedisFleetOptions options, Post post, RoomsSink rooms, AnswerSink answers)
    : options_(std::move(options)),
      post_(std::move(post)),
      rooms_(std::move(rooms)),
      answers_(std::move(answers)) {}

RedisFleet::~RedisFleet() {
    Stop();
}

void RedisFleet::Start() {
    worker_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "room-fleet");
        Work();
    });
    listener_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "room-fleet-sub");
        Listen();
    });
}

void RedisFleet::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    if (listener_.joinable()) {
        listener_.join();
    }
}

void RedisFleet::AskName(std::uint64_t request, const std::string& roomKey, bool claim) {
    {
        std::lock_guard lock(mutex_);
        questions_.push_back({request, roomKey, claim});
    }
    wake_.notify_one();
}

void RedisFleet::Publish(std::vector<net::room::FleetRoom> rooms) {
    {
        std::lock_guard lock(mutex_);
        published_ = std::move(rooms);
    }
    wake_.notify_one();
}

void RedisFleet::Work() {
    Connection redis(options_);
    auto nextRefresh = std::chrono::steady_clock::now();
    for (;;) {
        std::deque<Question> questions;
        std::optional<std::vector<net::room::FleetRoom>> published;
        bool othersChanged = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, nextRefresh, [&] {
                return stopping_ || !questions_.empty() || published_ || othersChanged_;
            });
            if (stopping_) {
                break;
            }
            questions.swap(questions_);
            published.swap(published_);
            othersChanged = std::exchange(othersChanged_, false);
        }
        const bool due = std::chrono::steady_clock::now() >= nextRefresh;
        if (!redis.Ready()) {
            for (const auto& question : questions) {
                post_([this, request = question.request] {
                    answers_(request, net::room::NameAnswer{false, false, {}});
                });
            }
            if (due) {
                nextRefresh = std::chrono::steady_clock::now() + options_.refresh;
                // Unreachable for longer than a process's keys live: what was read of the others is stale.
                if (!viewEmptied_ &&
                    std::chrono::steady_clock::now() - lastReachedOthers_ > options_.expiry) {
                    viewEmptied_ = true;
                    post_([this] { rooms_({}); });
                }
            }
            std::unique_lock lock(mutex_);
            if (published && !published_) {
                published_ = std::move(published);  // kept for when Redis is back
            }
            // Until the next attempt, only a stop or a question (answered at once) ends the wait.
            wake_.wait_for(lock, std::chrono::milliseconds(200),
                           [&] { return stopping_ || !questions_.empty(); });
            continue;
        }
        const bool changed = published && *published != written_;
        if (published) {
            written_ = std::move(*published);
        }
        if (!questions.empty() && !Answer(redis, questions)) {
            continue;
        }
        if (due || changed) {
            if (!Write(redis, written_, changed)) {
                continue;
            }
        }
        if (due || othersChanged) {
            if (!Read(redis)) {
                continue;
            }
        }
        if (due) {
            nextRefresh = std::chrono::steady_clock::now() + options_.refresh;
        }
    }
    if (redis.Ready()) {
        Remove(redis);
    }
}

// Every question in one round trip: a claim is SET NX and then GET (whose answer is the holder either way),
// a look-up is GET.
bool RedisFleet::Answer(Connection& redis, std::deque<Question>& questions) {
    const std::string expiry = std::to_string(options_.expiry.count());
    for (const auto& question : questions) {
        const std::string key = kNamePrefix + question.key;
        if (question.claim) {
            redis.Append({"SET", key, options_.address, "NX", "PX", expiry});
        }
        redis.Append({"GET", key});
    }
    for (const auto& question : questions) {
        net::room::NameAnswer answer;
        if (question.claim) {
            Reply set = redis.GetReply();
            if (!set) {
                break;
            }
            answer.claimed = set->type == REDIS_REPLY_STATUS;
        }
        Reply get = redis.GetReply();
        if (!get) {
            break;
        }
        if (get->type == REDIS_REPLY_STRING && get->len <= net::room::kMaxAddressBytes) {
            answer.owner.assign(get->str, get->len);
        }
        answer.claimed = answer.claimed || (question.claim && answer.owner == options_.address);
        if (answer.owner == options_.address) {
            answer.owner.clear();
        }
        post_([this, request = question.request, answer = std::move(answer)] { answers_(request, answer); });
        questions.pop_front();
    }
    // What was not answered, Redis having gone, is answered as not reached.
    for (const auto& question : questions) {
        post_([this, request = question.request] {
            answers_(request, net::room::NameAnswer{false, false, {}});
        });
    }
    return redis.context != nullptr;
}

bool RedisFleet::Write(Connection& redis, const std::vector<net::room::FleetRoom>& rooms, bool changed) {
    const std::string expiry = std::to_string(options_.expiry.count());
    net::room::FleetProcess self{options_.address, rooms};
    std::vector<std::uint8_t> entry = net::room::EncodeFleetProcess(self);
    std::set<std::string> names;
    for (const auto& room : rooms) {
        names.insert(net::room::RoomKeyOf(room.version, room.name));
    }
    int replies = 0;
    redis.Append({"TIME"});
    ++replies;
    redis.Append(
        {"SET", kProcessPrefix + options_.address, std::string(entry.begin(), entry.end()), "PX", expiry});
    ++replies;
    for (const auto& name : names) {
        redis.Append({"SET", kNamePrefix + name, options_.address, "PX", expiry});
        ++replies;
    }
    for (const auto& name : names_) {
        if (!names.contains(name)) {
            redis.Append({"EVAL", kReleaseScript, "1", kNamePrefix + name, options_.address});
            ++replies;
        }
    }
    if (changed) {
        redis.Append({"PUBLISH", kChanged, options_.address});
        ++replies;
    }
    long long nowMs = 0;
    for (int i = 0; i < replies; ++i) {
        Reply reply = redis.GetReply();
        if (!reply) {
            return false;
        }
        if (i == 0 && reply->type == REDIS_REPLY_ARRAY && reply->elements == 2 &&
            reply->element[0]->type == REDIS_REPLY_STRING && reply->element[1]->type == REDIS_REPLY_STRING) {
            nowMs = std::atoll(reply->element[0]->str) * 1000 + std::atoll(reply->element[1]->str) / 1000;
        }
    }
    names_ = std::move(names);
    Reply added = redis.Command({"ZADD", kProcesses, std::to_string(nowMs), options_.address});
    if (!added) {
        return false;
    }
    // Processes gone for long are dropped from the set (their keys expired long ago).
    Reply pruned = redis.Command(
        {"ZREMRANGEBYSCORE", kProcesses, "-inf", "(" + std::to_string(nowMs - 20 * options_.expiry.count())});
    return static_cast<bool>(pruned);
}

bool RedisFleet::Read(Connection& redis) {
    Reply listed = redis.Command({"ZRANGE", kProcesses, "0", std::to_string(kMaxProcesses - 1), "REV"});
    if (!listed) {
        return false;
    }
    std::vector<std::string> keys{"MGET"};
    if (listed->type == REDIS_REPLY_ARRAY) {
        for (std::size_t i = 0; i < listed->elements; ++i) {
            const redisReply* member = listed->element[i];
            if (member->type == REDIS_REPLY_STRING && member->len <= net::room::kMaxAddressBytes &&
                std::string_view(member->str, member->len) != options_.address) {
                keys.push_back(kProcessPrefix + std::string(member->str, member->len));
            }
        }
    }
    std::vector<net::room::FleetProcess> others;
    if (keys.size() > 1) {
        Reply entries = redis.Command(keys);
        if (!entries) {
            return false;
        }
        if (entries->type == REDIS_REPLY_ARRAY) {
            for (std::size_t i = 0; i < entries->elements; ++i) {
                const redisReply* entry = entries->element[i];
                if (entry->type != REDIS_REPLY_STRING) {
                    continue;  // expired: the process is gone
                }
                auto process = net::room::DecodeFleetProcess(
                    std::span(reinterpret_cast<const std::uint8_t*>(entry->str), entry->len));
                if (process && process->address != options_.address) {
                    others.push_back(std::move(*process));
                } else if (!process) {
                    spdlog::warn("room fleet: skipped an unreadable process entry ({} bytes)", entry->len);
                }
            }
        }
    }
    lastReachedOthers_ = std::chrono::steady_clock::now();
    viewEmptied_ = false;
    post_([this, others = std::move(others)]() mutable { rooms_(std::move(others)); });
    return true;
}

void RedisFleet::Remove(Connection& redis) {
    redis.Append({"DEL", kProcessPrefix + options_.address});
    redis.Append({"ZREM", kProcesses, options_.address});
    for (const auto& name : names_) {
        redis.Append({"EVAL", kReleaseScript, "1", kNamePrefix + name, options_.address});
    }
    redis.Append({"PUBLISH", kChanged, options_.address});
    const std::size_t replies = 3 + names_.size();
    for (std::size_t i = 0; i < replies; ++i) {
        if (!redis.GetReply()) {
            return;
        }
    }
}

// Changes of other processes, heard on the channel, have the worker read the others at once. The socket is
// waited on a quarter second at a time, so that a stop is noticed soon.
void RedisFleet::Listen() {
    Connection redis(options_);
    bool subscribed = false;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
        }
        if (!redis.Ready()) {
            subscribed = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (!subscribed) {
            Reply reply = redis.Command({"SUBSCRIBE", kChanged});
            if (!reply) {
                continue;
            }
            subscribed = true;
            // Changes made while not listening are read now.
            {
                std::lock_guard lock(mutex_);
                othersChanged_ = true;
            }
            wake_.notify_one();
        }
        void* raw = nullptr;
        if (redisReaderGetReply(redis.context->reader, &raw) != REDIS_OK) {
            redis.Fail("unreadable message on the change channel");
            continue;
        }
        if (raw == nullptr) {
            pollfd wait{redis.context->fd, POLLIN, 0};
            if (poll(&wait, 1, 250) > 0 && redisBufferRead(redis.context) != REDIS_OK) {
                redis.Fail("the change channel broke");
            }
            continue;
        }
        Reply message(static_cast<redisReply*>(raw), freeReplyObject);
        if (message->type == REDIS_REPLY_ARRAY && message->elements == 3 &&
            message->element[2]->type == REDIS_REPLY_STRING &&
            std::string_view(message->element[2]->str, message->element[2]->len) != options_.address) {
            {
                std::lock_guard lock(mutex_);
                othersChanged_ = true;
            }
            wake_.notify_one();
        }
    }
}

}  // namespace server::room
