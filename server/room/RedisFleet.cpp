#include "server/room/RedisFleet.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <random>

namespace server::room {
namespace {

const std::string kProcesses = "tallyra:fleet:processes";
const std::string kProcessPrefix = "tallyra:fleet:process:";
const std::string kAlivePrefix = "tallyra:fleet:alive:";
const std::string kNamePrefix = "tallyra:fleet:name:";
const std::string kSeatsPrefix = "tallyra:fleet:seats:";
const std::string kChanged = "tallyra:fleet:changed";
// Processes read at most; a fleet of more is not one this layout serves.
constexpr int kMaxProcesses = 256;
// Deletes a name only while it is still this process's.
const char* const kReleaseScript =
    "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) end return 0";
// Holds a name for ARGV[1] for ARGV[2] ms while it is free or already ARGV[1]'s, and the seats of its room
// (KEYS[2]) alike while they are ARGV[1]'s: 1 when it does.
const char* const kKeepScript =
    "local v = redis.call('get', KEYS[1]) if v == false or v == ARGV[1] then "
    "redis.call('set', KEYS[1], ARGV[1], 'PX', ARGV[2]) "
    "if redis.call('hget', KEYS[2], 'owner') == ARGV[1] then redis.call('pexpire', KEYS[2], ARGV[2]) end "
    "return 1 end return 0";
// Takes a seat now (ARGV[2] 'take': the one held under ticket ARGV[3] if it still is, else a free one) or
// holds one for ARGV[4] ms under ARGV[3] ('hold') in the room whose seats are KEYS[1], of the process
// ARGV[1] (whose alive key is KEYS[2]). Held seats that have run out are dropped on the way. For a room of
// the asking process ARGV[6..8] are its capacity, open (1 or 0) and seated players, from which the count is
// made when there is none (for ARGV[5] ms). Answers seated, full, closed, gone (the room's seats belong to
// another process, or its process is dead) or unknown (no count for a room elsewhere).
const char* const kSeatScript = R"lua(
local owner = redis.call('hget', KEYS[1], 'owner')
local here = ARGV[6] ~= ''
if owner == false then
  if not here then return 'unknown' end
  redis.call('hset', KEYS[1], 'owner', ARGV[1], 'capacity', ARGV[6], 'open', ARGV[7], 'seated', ARGV[8])
  redis.call('pexpire', KEYS[1], ARGV[5])
elseif owner ~= ARGV[1] then
  return 'gone'
elseif not here and redis.call('exists', KEYS[2]) == 0 then
  return 'gone'
end
if here then redis.call('hset', KEYS[1], 'open', ARGV[7]) end
local clock = redis.call('time')
local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
local held = 0
local brought = false
local fields = redis.call('hgetall', KEYS[1])
for i = 1, #fields, 2 do
  local field = fields[i]
  if string.sub(field, 1, 5) == 'hold:' then
    if tonumber(fields[i + 1]) <= now then
      redis.call('hdel', KEYS[1], field)
    elseif ARGV[2] == 'take' and ARGV[3] ~= '' and field == 'hold:' .. ARGV[3] then
      brought = true
    else
      held = held + 1
    end
  end
end
if brought then
  redis.call('hdel', KEYS[1], 'hold:' .. ARGV[3])
  redis.call('hincrby', KEYS[1], 'seated', 1)
  return 'seated'
end
local seats = redis.call('hmget', KEYS[1], 'capacity', 'open', 'seated')
if seats[2] ~= '1' then return 'closed' end
if tonumber(seats[3]) + held >= tonumber(seats[1]) then return 'full' end
if ARGV[2] == 'hold' then
  redis.call('hset', KEYS[1], 'hold:' .. ARGV[3], now + tonumber(ARGV[4]))
else
  redis.call('hincrby', KEYS[1], 'seated', 1)
end
return 'seated'
)lua";
// What the process ARGV[1] tells of a room's seats KEYS[1] (ARGV[2]): made (counted anew from capacity
// ARGV[3], open ARGV[4] and seated ARGV[5], kept ARGV[6] ms), counted (alike, but the held seats are kept,
// the one under ticket ARGV[7] excepted, and another process's count is left alone), gone, or released
// (the seat held under ticket ARGV[7], in a room of any process). Each may run twice to the same effect.
const char* const kSeatNewsScript = R"lua(
if ARGV[2] == 'released' then return redis.call('hdel', KEYS[1], 'hold:' .. ARGV[7]) end
local owner = redis.call('hget', KEYS[1], 'owner')
if ARGV[2] == 'made' or (ARGV[2] == 'counted' and owner == false) then
  redis.call('del', KEYS[1])
  redis.call('hset', KEYS[1], 'owner', ARGV[1], 'capacity', ARGV[3], 'open', ARGV[4], 'seated', ARGV[5])
  redis.call('pexpire', KEYS[1], ARGV[6])
  return 1
end
if owner ~= ARGV[1] then return 0 end
if ARGV[2] == 'gone' then return redis.call('del', KEYS[1]) end
if ARGV[7] ~= '' then redis.call('hdel', KEYS[1], 'hold:' .. ARGV[7]) end
return redis.call('hset', KEYS[1], 'open', ARGV[4], 'seated', ARGV[5])
)lua";
// News of seats kept while Redis cannot be reached, at most; past it the oldest go (a seat freed and not
// told only makes its room look fuller than it is until it ends).
constexpr std::size_t kMaxKeptSeatNews = 10'000;
// Hands a name still held by ARGV[1] (a process found dead) to ARGV[2] for ARGV[3] ms; returns the holder
// afterwards.
const char* const kTakeScript =
    "local v = redis.call('get', KEYS[1]) if v == false or v == ARGV[1] then "
    "redis.call('set', KEYS[1], ARGV[2], 'PX', ARGV[3]) return ARGV[2] end return v";

timeval ToTimeval(std::chrono::milliseconds ms) {
    return timeval{static_cast<time_t>(ms.count() / 1000),
                   static_cast<suseconds_t>((ms.count() % 1000) * 1000)};
}

using Reply = std::unique_ptr<redisReply, decltype(&freeReplyObject)>;

}  // namespace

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
        // Before anything else: a Redis with requirepass answers nothing else (not even SELECT) until then.
        if (!options.password.empty()) {
            Reply authenticated = Command({"AUTH", options.password});
            if (!authenticated) {
                return false;
            }
            if (authenticated->type == REDIS_REPLY_ERROR) {
                // Redis's reason (WRONGPASS, ...) does not repeat the password.
                Fail("Redis refused the password: " + std::string(authenticated->str, authenticated->len));
                return false;
            }
        }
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

RedisFleet::RedisFleet(RedisFleetOptions options, Post post, RoomsSink rooms, AnswerSink answers,
                       SeatSink seats)
    : options_(std::move(options)),
      post_(std::move(post)),
      rooms_(std::move(rooms)),
      answers_(std::move(answers)),
      seatAnswers_(std::move(seats)) {}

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

void RedisFleet::AskSeat(std::uint64_t request, const net::room::SeatQuestion& question) {
    {
        std::lock_guard lock(mutex_);
        seats_.emplace_back(SeatAsked{request, question});
    }
    wake_.notify_one();
}

void RedisFleet::TellSeats(const net::room::SeatNews& news) {
    {
        std::lock_guard lock(mutex_);
        seats_.emplace_back(news);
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
    {
        // Tells this run's generations from those of an earlier process at the same address.
        std::random_device seed;
        instance_ = std::to_string(seed()) + std::to_string(seed());
    }
    auto nextRefresh = std::chrono::steady_clock::now();
    // The rooms to write are newer than what Redis has (or may have lost).
    bool entryDirty = true;
    auto unreached = [this](const std::deque<Question>& questions) {
        for (const auto& question : questions) {
            post_([this, request = question.request] {
                answers_(request, net::room::NameAnswer{false, false, {}});
            });
        }
    };
    for (;;) {
        std::deque<Question> questions;
        std::deque<SeatWork> seats;
        std::optional<std::vector<net::room::FleetRoom>> published;
        bool othersChanged = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, nextRefresh, [&] {
                return stopping_ || !questions_.empty() || !seats_.empty() || published_ || othersChanged_;
            });
            if (stopping_) {
                break;
            }
            questions.swap(questions_);
            seats.swap(seats_);
            published.swap(published_);
            othersChanged = std::exchange(othersChanged_, false);
        }
        const bool due = std::chrono::steady_clock::now() >= nextRefresh;
        if (!redis.Ready()) {
            alive_ = false;
            unreached(questions);
            SeatsUnreached(seats);
            if (due) {
                nextRefresh = std::chrono::steady_clock::now() + options_.refresh;
                // Unreachable for longer than a process's keys live: what was read of the others is stale.
                if (!viewEmptied_ &&
                    std::chrono::steady_clock::now() - lastReachedOthers_ > options_.expiry) {
                    viewEmptied_ = true;
                    seen_.clear();
                    post_([this] { rooms_({}); });
                }
            }
            std::unique_lock lock(mutex_);
            if (published && !published_) {
                published_ = std::move(published);  // kept for when Redis is back
            }
            // Until the next attempt, only a stop or a question (answered at once) ends the wait.
            wake_.wait_for(lock, std::chrono::milliseconds(200), [&] {
                return stopping_ || !questions_.empty() ||
                       std::any_of(seats_.begin(), seats_.end(), [](const SeatWork& work) {
                           return std::holds_alternative<SeatAsked>(work);
                       });
            });
            continue;
        }
        const bool changed = published && *published != written_;
        if (published) {
            written_ = std::move(*published);
        }
        entryDirty = entryDirty || changed;
        // Before the rooms are written: a room the others can see has its seats counted already.
        if (!seats.empty() && !Seats(redis, seats)) {
            alive_ = false;
            unreached(questions);
            continue;
        }
        // Written before any name is claimed: the others take a name whose holder has no alive key as free.
        if (due || entryDirty || !alive_) {
            if (!Write(redis, written_, entryDirty || !alive_, due)) {
                alive_ = false;
                unreached(questions);
                continue;
            }
            entryDirty = false;
        }
        if (!questions.empty() && !Answer(redis, questions)) {
            alive_ = false;
            continue;
        }
        if (due || othersChanged) {
            if (!Read(redis)) {
                alive_ = false;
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
// a look-up is GET. A holder not among the others read lately is asked after, in a second round trip, and
// a name whose holder has no alive key is free: a claim takes it, a look-up finds no room.
bool RedisFleet::Answer(Connection& redis, std::deque<Question>& questions) {
    const std::string nameExpiry = std::to_string(options_.NameExpiry().count());
    for (const auto& question : questions) {
        const std::string key = kNamePrefix + question.key;
        if (question.claim) {
            redis.Append({"SET", key, options_.address, "NX", "PX", nameExpiry});
        }
        redis.Append({"GET", key});
    }
    std::vector<net::room::NameAnswer> answers;
    auto answerRest = [&] {
        // All are answered, or (Redis having gone on the way) none is: those are answered as not reached.
        for (std::size_t i = 0; i < questions.size(); ++i) {
            net::room::NameAnswer answer =
                i < answers.size() ? std::move(answers[i]) : net::room::NameAnswer{false, false, {}};
            post_([this, request = questions[i].request, answer = std::move(answer)] {
                answers_(request, answer);
            });
        }
        return redis.context != nullptr;
    };
    for (const auto& question : questions) {
        net::room::NameAnswer answer;
        if (question.claim) {
            Reply set = redis.GetReply();
            if (!set) {
                answers.clear();
                return answerRest();
            }
            answer.claimed = set->type == REDIS_REPLY_STATUS;
        }
        Reply get = redis.GetReply();
        if (!get) {
            answers.clear();
            return answerRest();
        }
        if (get->type == REDIS_REPLY_STRING && get->len <= net::room::kMaxAddressBytes) {
            answer.owner.assign(get->str, get->len);
        }
        answers.push_back(std::move(answer));
    }
    std::vector<std::size_t> unknown;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const std::string& owner = answers[i].owner;
        if (!owner.empty() && owner != options_.address && !seen_.contains(owner)) {
            unknown.push_back(i);
            redis.Append({"EXISTS", kAlivePrefix + owner});
        }
    }
    std::vector<std::size_t> dead;
    for (std::size_t i : unknown) {
        Reply exists = redis.GetReply();
        if (!exists) {
            answers.clear();
            return answerRest();
        }
        if (exists->type == REDIS_REPLY_INTEGER && exists->integer == 0) {
            dead.push_back(i);
        }
    }
    for (std::size_t i : dead) {
        if (questions[i].claim) {
            redis.Append({"EVAL", kTakeScript, "1", kNamePrefix + questions[i].key, answers[i].owner,
                          options_.address, nameExpiry});
        }
    }
    for (std::size_t i : dead) {
        answers[i].owner.clear();
        if (!questions[i].claim) {
            continue;
        }
        Reply taken = redis.GetReply();
        if (!taken) {
            answers.clear();
            return answerRest();
        }
        if (taken->type == REDIS_REPLY_STRING && taken->len <= net::room::kMaxAddressBytes) {
            answers[i].owner.assign(taken->str, taken->len);
        }
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        net::room::NameAnswer& answer = answers[i];
        answer.claimed = answer.claimed || (questions[i].claim && answer.owner == options_.address);
        if (answer.owner == options_.address) {
            answer.owner.clear();
        }
    }
    return answerRest();
}

void RedisFleet::SeatsUnreached(std::deque<SeatWork>& seats) {
    std::deque<SeatWork> kept;
    for (auto& work : seats) {
        if (auto* asked = std::get_if<SeatAsked>(&work)) {
            post_([this, request = asked->request] {
                seatAnswers_(request, net::room::SeatAnswer::Unreached);
            });
        } else {
            kept.push_back(std::move(work));
        }
    }
    // The news is told once Redis is back, before anything given since.
    std::lock_guard lock(mutex_);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        seats_.push_front(std::move(*it));
    }
    while (seats_.size() > kMaxKeptSeatNews) {
        auto oldest = std::find_if(seats_.begin(), seats_.end(), [](const SeatWork& work) {
            return std::holds_alternative<net::room::SeatNews>(work);
        });
        if (oldest == seats_.end()) {
            break;
        }
        seats_.erase(oldest);
    }
}

// Every seat asked and every piece of news in one round trip, in order. A seat asked that did not get an
// answer is answered as not reached and not asked again (a seat taken twice would hand out one that is not
// there); news that did not get an answer is told again first next time, which is safe, since news says
// how things are rather than what changed.
bool RedisFleet::Seats(Connection& redis, std::deque<SeatWork>& seats) {
    const std::string hold = std::to_string(options_.seatHold.count());
    const std::string nameExpiry = std::to_string(options_.NameExpiry().count());
    for (const auto& work : seats) {
        if (const auto* asked = std::get_if<SeatAsked>(&work)) {
            const net::room::SeatQuestion& question = asked->question;
            const bool here = question.owner.empty();
            const std::string& owner = here ? options_.address : question.owner;
            redis.Append({"EVAL", kSeatScript, "2", kSeatsPrefix + question.roomKey, kAlivePrefix + owner,
                          owner, question.hold ? "hold" : "take", question.ticket, hold, nameExpiry,
                          here ? std::to_string(question.capacity) : "", question.open ? "1" : "0",
                          std::to_string(question.seated)});
            continue;
        }
        const auto& news = std::get<net::room::SeatNews>(work);
        using Kind = net::room::SeatNews::Kind;
        const char* kind = news.kind == Kind::Made      ? "made"
                           : news.kind == Kind::Counted ? "counted"
                           : news.kind == Kind::Gone    ? "gone"
                                                        : "released";
        redis.Append({"EVAL", kSeatNewsScript, "1", kSeatsPrefix + news.roomKey, options_.address, kind,
                      std::to_string(news.capacity), news.open ? "1" : "0", std::to_string(news.seated),
                      nameExpiry, news.ticket});
    }
    bool reached = true;
    std::deque<SeatWork> untold;
    for (auto& work : seats) {
        Reply reply = reached ? redis.GetReply() : Reply(nullptr, freeReplyObject);
        reached = reached && static_cast<bool>(reply);
        const auto* asked = std::get_if<SeatAsked>(&work);
        if (asked == nullptr) {
            if (!reply) {
                untold.push_back(std::move(work));
            } else if (reply->type == REDIS_REPLY_ERROR) {
                spdlog::warn("room fleet: Redis refused news of a room's seats: {}",
                             std::string_view(reply->str, reply->len));
            }
            continue;
        }
        net::room::SeatAnswer answer = net::room::SeatAnswer::Unreached;
        if (reply && (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS)) {
            const std::string_view said(reply->str, reply->len);
            answer = said == "seated"    ? net::room::SeatAnswer::Seated
                     : said == "full"    ? net::room::SeatAnswer::Full
                     : said == "closed"  ? net::room::SeatAnswer::Closed
                     : said == "gone"    ? net::room::SeatAnswer::Gone
                     : said == "unknown" ? net::room::SeatAnswer::Unknown
                                         : net::room::SeatAnswer::Unreached;
        } else if (reply && reply->type == REDIS_REPLY_ERROR) {
            spdlog::warn("room fleet: Redis refused a seat: {}", std::string_view(reply->str, reply->len));
        }
        post_([this, request = asked->request, answer] { seatAnswers_(request, answer); });
    }
    if (!untold.empty()) {
        std::lock_guard lock(mutex_);
        for (auto it = untold.rbegin(); it != untold.rend(); ++it) {
            seats_.push_front(std::move(*it));
        }
    }
    return reached;
}

// Each period: the alive key and the entry's expiry extended, this process's place in the list, and a
// slice of its names renewed. The entry itself, and the names of rooms that came or went, only when
// `rewrite`.
bool RedisFleet::Write(Connection& redis, const std::vector<net::room::FleetRoom>& rooms, bool rewrite,
                       bool due) {
    const std::string expiry = std::to_string(options_.expiry.count());
    const std::string nameExpiry = std::to_string(options_.NameExpiry().count());
    const std::string entryKey = kProcessPrefix + options_.address;
    std::set<std::string> names;
    int replies = 0;
    redis.Append({"TIME"});
    ++replies;
    if (rewrite) {
        ++generation_;
        net::room::FleetProcess self{options_.address, rooms};
        std::vector<std::uint8_t> entry = net::room::EncodeFleetProcess(self);
        redis.Append({"SET", entryKey, std::string(entry.begin(), entry.end()), "PX", expiry});
        ++replies;
        for (const auto& room : rooms) {
            names.insert(net::room::RoomKeyOf(room.version, room.name));
        }
        for (const auto& name : names) {
            if (!names_.contains(name)) {
                redis.Append({"EVAL", kKeepScript, "2", kNamePrefix + name, kSeatsPrefix + name,
                              options_.address, nameExpiry});
                ++replies;
            }
        }
        for (const auto& name : names_) {
            if (!names.contains(name)) {
                redis.Append({"EVAL", kReleaseScript, "1", kNamePrefix + name, options_.address});
                ++replies;
            }
        }
    } else {
        redis.Append({"PEXPIRE", entryKey, expiry});
        ++replies;
    }
    const int extended = rewrite ? -1 : 1;
    redis.Append({"SET", kAlivePrefix + options_.address, instance_ + ":" + std::to_string(generation_), "PX",
                  expiry});
    ++replies;
    if (due && !names_.empty()) {
        // Each name renewed about three times within its expiry, in slices spread over the periods.
        const auto periods = std::max<std::int64_t>(1, options_.NameExpiry() / 3 / options_.refresh);
        const auto slice =
            static_cast<std::size_t>((static_cast<std::int64_t>(names_.size()) + periods - 1) / periods);
        auto it = names_.upper_bound(renewedTo_);
        for (std::size_t i = 0; i < std::min(slice, names_.size()); ++i) {
            if (it == names_.end()) {
                it = names_.begin();
            }
            if (!rewrite || names.contains(*it)) {
                redis.Append({"EVAL", kKeepScript, "2", kNamePrefix + *it, kSeatsPrefix + *it,
                              options_.address, nameExpiry});
                ++replies;
            }
            renewedTo_ = *it++;
        }
    }
    if (rewrite) {
        redis.Append({"PUBLISH", kChanged, options_.address});
        ++replies;
    }
    long long nowMs = 0;
    bool entryLost = false;
    for (int i = 0; i < replies; ++i) {
        Reply reply = redis.GetReply();
        if (!reply) {
            return false;
        }
        if (i == 0 && reply->type == REDIS_REPLY_ARRAY && reply->elements == 2 &&
            reply->element[0]->type == REDIS_REPLY_STRING && reply->element[1]->type == REDIS_REPLY_STRING) {
            nowMs = std::atoll(reply->element[0]->str) * 1000 + std::atoll(reply->element[1]->str) / 1000;
        }
        if (i == extended && reply->type == REDIS_REPLY_INTEGER && reply->integer == 0) {
            entryLost = true;  // it expired meanwhile (or was removed): written again now
        }
    }
    if (rewrite) {
        names_ = std::move(names);
    }
    alive_ = true;
    if (entryLost) {
        // Redis lost this process's keys (it restarted empty, or was flushed): its names are claimed again
        // with the entry, so that they stay its own.
        names_.clear();
        return Write(redis, rooms, true, false);
    }
    Reply added = redis.Command({"ZADD", kProcesses, std::to_string(nowMs), options_.address});
    if (!added) {
        return false;
    }
    // Processes gone for long are dropped from the set (their keys expired long ago).
    Reply pruned = redis.Command(
        {"ZREMRANGEBYSCORE", kProcesses, "-inf", "(" + std::to_string(nowMs - 20 * options_.expiry.count())});
    return static_cast<bool>(pruned);
}

// The listed processes' generations, then only the entries whose generation moved; the room thread is
// handed the others only when something of theirs changed.
bool RedisFleet::Read(Connection& redis) {
    Reply listed = redis.Command({"ZRANGE", kProcesses, "0", std::to_string(kMaxProcesses - 1), "REV"});
    if (!listed) {
        return false;
    }
    std::vector<std::string> addresses;
    if (listed->type == REDIS_REPLY_ARRAY) {
        for (std::size_t i = 0; i < listed->elements; ++i) {
            const redisReply* member = listed->element[i];
            if (member->type == REDIS_REPLY_STRING && member->len <= net::room::kMaxAddressBytes &&
                std::string_view(member->str, member->len) != options_.address) {
                addresses.emplace_back(member->str, member->len);
            }
        }
    }
    bool moved = viewEmptied_;
    std::map<std::string, std::string> live;  // address -> generation
    if (!addresses.empty()) {
        std::vector<std::string> keys{"MGET"};
        for (const auto& address : addresses) {
            keys.push_back(kAlivePrefix + address);
        }
        Reply generations = redis.Command(keys);
        if (!generations) {
            return false;
        }
        if (generations->type == REDIS_REPLY_ARRAY && generations->elements == addresses.size()) {
            for (std::size_t i = 0; i < addresses.size(); ++i) {
                const redisReply* generation = generations->element[i];
                if (generation->type == REDIS_REPLY_STRING &&
                    generation->len <= net::room::kMaxAddressBytes) {
                    live.emplace(addresses[i], std::string(generation->str, generation->len));
                }
            }
        }
    }
    // Gone: no alive key (it expired, or the process stopped).
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (!live.contains(it->first)) {
            it = seen_.erase(it);
            moved = true;
        } else {
            ++it;
        }
    }
    std::vector<std::string> stale;
    std::vector<std::string> keys{"MGET"};
    for (const auto& [address, generation] : live) {
        auto it = seen_.find(address);
        if (it == seen_.end() || it->second.generation != generation) {
            stale.push_back(address);
            keys.push_back(kProcessPrefix + address);
        }
    }
    if (!stale.empty()) {
        Reply entries = redis.Command(keys);
        if (!entries) {
            return false;
        }
        for (std::size_t i = 0; i < stale.size(); ++i) {
            const redisReply* entry =
                entries->type == REDIS_REPLY_ARRAY && i < entries->elements ? entries->element[i] : nullptr;
            std::optional<net::room::FleetProcess> process;
            if (entry != nullptr && entry->type == REDIS_REPLY_STRING) {
                process = net::room::DecodeFleetProcess(
                    std::span(reinterpret_cast<const std::uint8_t*>(entry->str), entry->len));
                if (!process) {
                    spdlog::warn("room fleet: skipped an unreadable process entry ({} bytes)", entry->len);
                }
            }
            moved = true;
            if (process && process->address == stale[i]) {
                seen_[stale[i]] = Seen{live[stale[i]], std::move(*process)};
            } else {
                seen_.erase(stale[i]);  // expired meanwhile, or unreadable: read again next time
            }
        }
    }
    lastReachedOthers_ = std::chrono::steady_clock::now();
    viewEmptied_ = false;
    if (moved) {
        std::vector<net::room::FleetProcess> others;
        others.reserve(seen_.size());
        for (const auto& [address, seen] : seen_) {
            others.push_back(seen.process);
        }
        post_([this, others = std::move(others)]() mutable { rooms_(std::move(others)); });
    }
    return true;
}

void RedisFleet::Remove(Connection& redis) {
    redis.Append({"DEL", kProcessPrefix + options_.address});
    redis.Append({"DEL", kAlivePrefix + options_.address});
    redis.Append({"ZREM", kProcesses, options_.address});
    for (const auto& name : names_) {
        redis.Append({"EVAL", kReleaseScript, "1", kNamePrefix + name, options_.address});
    }
    redis.Append({"PUBLISH", kChanged, options_.address});
    const std::size_t replies = 4 + names_.size();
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
