#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace server {

// Connections to one Redis server (redis://HOST[:PORT][/DB]), shared by every thread of the process: each
// call borrows an idle connection or opens one, and a connection that failed is dropped and opened anew on a
// later call. Every failure (unreachable, timed out, the password refused, an error reply) throws
// StorageError with SQLITE_BUSY, so a request that met it answers 503 Busy.
class RedisClient {
public:
    struct Address {
        std::string host = "127.0.0.1";
        int port = 6379;
        int database = 0;
        // Given with AUTH first on every new connection when not empty (Redis's requirepass). Never in a
        // log line or an error: it is no part of Description().
        std::string password;
    };
    // Reads redis://HOST[:PORT][/DB] (HOST may be [IPv6]); nothing, and why in *problem, for any other form.
    // A user or password is refused: it would show in the process list (a password comes from a file,
    // --redis-password-file). The boards and the room fleet both read their address here.
    static std::optional<Address> Parse(std::string_view url, std::string* problem = nullptr);

    RedisClient(Address address, std::chrono::milliseconds timeout);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // A reply, freed when it goes.
    struct Reply {
        std::unique_ptr<redisReply, void (*)(void*)> reply;
        const redisReply* operator->() const { return reply.get(); }
        const redisReply& operator*() const { return *reply; }
    };

    // One command, its arguments binary-safe.
    Reply Command(const std::vector<std::string>& args);
    // Many at once in one round trip (a pipeline); the replies in order.
    std::vector<Reply> Pipeline(const std::vector<std::vector<std::string>>& commands);

    std::string Description() const;

private:
    struct Connection;
    std::unique_ptr<Connection> Borrow(bool& reused);
    // Sends the commands and reads their replies; false, and why in `lost`, when the connection failed
    // (`timedOut` when Redis did not answer in time).
    bool Exchange(Connection& connection, const std::vector<std::vector<std::string>>& commands,
                  std::vector<Reply>& replies, std::string& lost, bool& timedOut);
    void Return(std::unique_ptr<Connection> connection);

    Address address_;
    std::chrono::milliseconds timeout_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace server
