/*
 * Parses Redis addresses and runs commands over a pool of blocking hiredis connections. A call
 * borrows a connection, sends its commands, reads one reply for each, gives the connection back
 * and only then looks for error replies; a single command is a pipeline of one. AUTH and SELECT go
 * out once, when a connection is opened, so an idle one is ready for use. The mutex guards the
 * idle list and is not held while waiting for replies, so threads talk to Redis side by side.
 */
#include "server/RedisClient.h"

#include <hiredis/hiredis.h>
#include <sqlite3.h>
#include <sys/time.h>

#include <cerrno>
#include <charconv>
#include <limits>

#include "server/StorageError.h"

namespace server {

// Owns the hiredis context: destroying a Connection closes its socket, which is how a failed one
// is dropped.
struct RedisClient::Connection {
    redisContext* context = nullptr;
    ~Connection() {
        if (context != nullptr) {
            redisFree(context);
        }
    }
};

namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw StorageError("redis: " + what, SQLITE_BUSY);
}

// The whole text must be the number: "63x" stops short of the end, and "" is an error. `out` can
// be written even when the answer is false (70000 for a port), so a caller must not use it then.
bool ParseInt(std::string_view text, int low, int high, int& out) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc{} && end == text.data() + text.size() && out >= low && out <= high;
}

}  // namespace

std::optional<RedisClient::Address> RedisClient::Parse(std::string_view url, std::string* problem) {
    auto fail = [&](std::string why) -> std::optional<Address> {
        if (problem != nullptr) {
            *problem = std::move(why);
        }
        return std::nullopt;
    };
    constexpr std::string_view kScheme = "redis://";
    if (url.substr(0, kScheme.size()) != kScheme) {
        return fail("a Redis address starts with redis://");
    }
    url.remove_prefix(kScheme.size());
    // Comes before the checks whose messages quote parts of the address, and quotes nothing
    // itself, so a password typed here is not echoed.
    if (url.find('@') != std::string_view::npos) {
        return fail(
            "no user or password in the Redis address: give the password in a file with "
            "--redis-password-file");
    }
    Address address;
    if (const auto slash = url.find('/'); slash != std::string_view::npos) {
        const std::string_view database = url.substr(slash + 1);
        if (!database.empty() && !ParseInt(database, 0, std::numeric_limits<int>::max(), address.database)) {
            return fail("bad Redis database number " + std::string(database));
        }
        url = url.substr(0, slash);
    }
    std::string_view host = url;
    // An IPv6 host has colons of its own, so the bracket ends it, not the first colon. Both
    // branches leave in `url` what follows the host.
    if (!url.empty() && url.front() == '[') {
        const auto close = url.find(']');
        if (close == std::string_view::npos) {
            return fail("no ] after the Redis host's [");
        }
        host = url.substr(1, close - 1);
        url.remove_prefix(close + 1);
    } else {
        host = url.substr(0, url.find(':'));
        url.remove_prefix(host.size());
    }
    // Nothing left means the default port. A lone ":" fails, and so does "[::1]6380", which lacks
    // the colon.
    if (!url.empty() && (url.front() != ':' || !ParseInt(url.substr(1), 1, 65535, address.port))) {
        return fail("bad Redis port " + std::string(url.substr(url.front() == ':' ? 1 : 0)));
    }
    if (host.empty()) {
        return fail("no Redis host");
    }
    address.host = std::string(host);
    return address;
}

RedisClient::RedisClient(Address address, std::chrono::milliseconds timeout)
    : address_(std::move(address)), timeout_(timeout) {}

// Defaulted here, where Connection is a complete type, because destroying idle_ needs its
// destructor.
RedisClient::~RedisClient() = default;

std::string RedisClient::Description() const {
    return "redis://" + address_.host + ":" + std::to_string(address_.port) + "/" +
           std::to_string(address_.database);
}

// `reused` tells Pipeline that a failure may only mean a stale connection. The lock ends before
// connecting, which can block for the whole timeout.
std::unique_ptr<RedisClient::Connection> RedisClient::Borrow(bool& reused) {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            reused = true;
            return connection;
        }
    }
    reused = false;
    // 2500 ms becomes 2 s and 500 * 1000 = 500000 us.
    timeval limit{static_cast<time_t>(timeout_.count() / 1000),
                  static_cast<suseconds_t>(timeout_.count() % 1000 * 1000)};
    auto connection = std::make_unique<Connection>();
    connection->context = redisConnectWithTimeout(address_.host.c_str(), address_.port, limit);
    if (connection->context == nullptr || connection->context->err != 0) {
        Fail("cannot reach " + Description() + ": " +
             (connection->context != nullptr ? connection->context->errstr : "out of memory"));
    }
    // The limit given above covers connecting only; this one bounds later reads and writes,
    // without which a silent Redis would hold the thread.
    redisSetTimeout(connection->context, limit);
    // Before anything else: a Redis with requirepass answers nothing else (not even SELECT) until then.
    if (!address_.password.empty()) {
        const char* argv[] = {"AUTH", address_.password.data()};
        const std::size_t lengths[] = {4, address_.password.size()};
        Reply reply{{static_cast<redisReply*>(redisCommandArgv(connection->context, 2, argv, lengths)),
                     freeReplyObject}};
        if (!reply.reply) {
            Fail("no answer from " + Description() + " to the password: " + connection->context->errstr);
        }
        if (reply->type == REDIS_REPLY_ERROR) {
            // Redis's reason (WRONGPASS, ...) does not repeat the password.
            Fail(Description() + " refused the password: " + std::string(reply->str, reply->len));
        }
    }
    if (address_.database != 0) {
        auto* reply =
            static_cast<redisReply*>(redisCommand(connection->context, "SELECT %d", address_.database));
        const bool ok = reply != nullptr && reply->type != REDIS_REPLY_ERROR;
        freeReplyObject(reply);
        if (!ok) {
            Fail("cannot select database " + std::to_string(address_.database));
        }
    }
    return connection;
}

// Only for a connection whose replies were all read: one left over would be taken for the answer
// to the next borrower's command.
void RedisClient::Return(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(connection));
}

RedisClient::Reply RedisClient::Command(const std::vector<std::string>& args) {
    auto replies = Pipeline({args});
    return std::move(replies.front());
}

// Tries at most twice. The second try can repeat commands that Redis ran before the connection
// broke, so callers must send ones that bear repeating.
std::vector<RedisClient::Reply> RedisClient::Pipeline(const std::vector<std::vector<std::string>>& commands) {
    for (int attempt = 0;; ++attempt) {
        bool reused = false;
        auto connection = Borrow(reused);
        std::vector<Reply> replies;
        std::string lost;
        bool timedOut = false;
        if (Exchange(*connection, commands, replies, lost, timedOut)) {
            // An error reply leaves the connection in step, so it goes back before the replies are
            // checked. The first error throws, although the commands after it were sent too.
            Return(std::move(connection));
            for (const auto& reply : replies) {
                if (reply->type == REDIS_REPLY_ERROR) {
                    Fail(std::string(reply->str, reply->len));
                }
            }
            return replies;
        }
        // The connection is lost or out of step: it is not returned. One kept from before a Redis restart
        // fails once, and so do the others kept with it: they are dropped, and the commands go again on a
        // new connection. A Redis that does not answer in time is not asked twice.
        if (!reused || attempt > 0 || timedOut) {
            Fail(lost);
        }
        std::lock_guard lock(mutex_);
        idle_.clear();
    }
}

bool RedisClient::Exchange(Connection& connection, const std::vector<std::vector<std::string>>& commands,
                           std::vector<Reply>& replies, std::string& lost, bool& timedOut) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const auto& args : commands) {
        argv.clear();
        lengths.clear();
        for (const auto& arg : args) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        // Only copies the formatted command into the context's output buffer, so argv can be
        // reused; the first redisGetReply below sends them all.
        if (redisAppendCommandArgv(connection.context, static_cast<int>(argv.size()), argv.data(),
                                   lengths.data()) != REDIS_OK) {
            lost = std::string("cannot send: ") + connection.context->errstr;
            return false;
        }
    }
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(connection.context, &raw) != REDIS_OK || raw == nullptr) {
            // With a socket timeout set, a missed deadline shows as an I/O error with errno
            // EAGAIN. errno is read before the message is built, which could change it.
            timedOut = connection.context->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK);
            lost = std::string("no answer from ") + Description() + ": " + connection.context->errstr;
            return false;
        }
        replies.push_back(Reply{{static_cast<redisReply*>(raw), freeReplyObject}});
    }
    return true;
}

}  // namespace server
