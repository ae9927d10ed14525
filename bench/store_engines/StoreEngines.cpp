// The game backend on each store engine, with a board of --players players:
//  - at the handler (the service calls a request makes, ticket check included): a statistics update and
//    the first board page, p50 and p99 over --samples calls each, one after the other;
//  - through HTTP on 127.0.0.1: --clients keep-alive clients, each its own player, alternating an update
//    and a first page for --seconds; requests per second and p50/p99, with one server process and with two
//    on one PostgreSQL database (and one on SQLite for reference). Each server process is held to
//    --server-cores cores of its own (as one small machine of a deployment); the clients and PostgreSQL
//    run on the other cores.
//
// The PostgreSQL cluster is a throwaway one (tests/support/PostgresCluster.h: fsync and synchronous_commit
// off, as SQLite at synchronous=NORMAL neither waits for the disk at each commit). Build with
// -DCMAKE_BUILD_TYPE=Release for figures.
#include <httplib.h>
#include <sched.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/HttpBackend.h"
#include "server/Secrets.h"
#include "server/Storage.h"
#include "support/PostgresCluster.h"
#include "support/RedisServer.h"
#include "support/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
using tallyra::test::PostgresCluster;
using tallyra::test::RedisServer;
using tallyra::test::ServerProcess;
constexpr const char* kTitle = "TQ1";
// The updates rise past one quiz's best: this measures the store, not the score rules.
const std::vector<std::string> kAnyValue = {"--lowest-score", "0", "--highest-score", "2000000000"};

struct Settings {
    int players = 1'000'000;
    int samples = 2000;
    int clients = 32;
    double seconds = 5;
    int serverCores = 2;
    // The servers' cores start here; the clients and PostgreSQL take the cores after them.
    int firstCore = 0;
    bool skipSqlite = false;
    // The PostgreSQL servers keep their boards in one Redis (--redis), as several processes must.
    bool redis = false;
};

struct Percentiles {
    double p50 = 0, p99 = 0;
};

Percentiles Of(std::vector<double> micros) {
    if (micros.empty()) {
        return {};
    }
    std::sort(micros.begin(), micros.end());
    return {micros[micros.size() / 2], micros[std::min(micros.size() - 1, micros.size() * 99 / 100)]};
}

// Users 1..players, each a player of kTitle with a Default value; tickets for players 1..tickets.
std::vector<std::string> Seed(server::Storage& storage, const Settings& settings, int tickets) {
    const auto start = Clock::now();
    auto db = storage.Acquire();
    const bool sqlite = storage.Engine() == server::StoreEngine::Sqlite;
    db->Exec("DROP INDEX backend_statistics_board");
    {
        server::Database::Transaction transaction(*db);
        const std::string rows =
            sqlite ? "WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < " +
                         std::to_string(settings.players) + ") "
                   : "";
        const std::string from =
            sqlite ? " FROM g" : " FROM generate_series(1, " + std::to_string(settings.players) + ") AS g(i)";
        const std::string score =
            sqlite ? "abs(random() % 5000001)" : "CAST(floor(random() * 5000001) AS BIGINT)";
        db->Exec(rows +
                 "INSERT INTO social_users (id, name, email, password_hash, created_at) "
                 "SELECT i, 'Player ' || i, 'p' || i || '@example.org', 'x', 0" +
                 from);
        db->Exec(
            rows +
            "INSERT INTO backend_players (id, player_id, title_id, social_user_id, display_name, created_at) "
            "SELECT i, 'P' || i, '" +
            kTitle + "', i, CAST(i AS TEXT), 0" + from);
        db->Exec(rows +
                 "INSERT INTO backend_statistics (player, title_id, name, value, updated_at) "
                 "SELECT i, '" +
                 kTitle + "', 'Default', " + score + ", i" + from);
        transaction.Commit();
    }
    db->Exec(
        "CREATE INDEX backend_statistics_board ON backend_statistics(title_id, name, value DESC, updated_at, "
        "player)");
    if (!sqlite) {
        // What autovacuum gives a live database soon after a load like this one.
        db->Exec("VACUUM ANALYZE");
    }
    server::Secrets secrets;
    std::vector<std::string> issued;
    server::Database::Transaction transaction(*db);
    for (int player = 1; player <= tickets; ++player) {
        const std::string token = secrets.NewToken();
        const std::string ticket = secrets.NewToken();
        db->Prepare(
              "INSERT INTO social_tokens (token_hash, user_id, permissions, created_at, expires_at) "
              "VALUES (?, ?, 'public_profile', 0, 4000000000)")
            ->BindBlob(1, server::Secrets::TokenHash(token))
            .Bind(2, player)
            .Run();
        db->Prepare(
              "INSERT INTO backend_tickets (ticket_hash, player, expires_at, social_token) VALUES (?, ?, "
              "4000000000, ?)")
            ->BindBlob(1, server::Secrets::TokenHash(ticket))
            .Bind(2, player)
            .BindBlob(3, server::Secrets::TokenHash(token))
            .Run();
        issued.push_back(ticket);
    }
    transaction.Commit();
    std::printf("  seeded %d players in %.1f s\n", settings.players,
                std::chrono::duration<double>(Clock::now() - start).count());
    return issued;
}

void AtTheHandler(server::Storage& storage, const std::string& ticket, const Settings& settings,
                  std::shared_ptr<server::RedisClient> redis = nullptr) {
    server::Secrets secrets;
    server::HttpBackend::Options options;
    options.backend.values = {std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()};
    options.backend.redis = redis;
    server::HttpBackend backend(storage, secrets, options);
    const auto loading = Clock::now();
    backend.Backend().LoadBoards();
    std::printf("  boards loaded%s in %.2f s\n", redis ? " into Redis" : " into memory",
                std::chrono::duration<double>(Clock::now() - loading).count());
    std::vector<double> updates, pages;
    std::int32_t value = 6'000'000;
    for (int i = 0; i < settings.samples; ++i) {
        auto start = Clock::now();
        auto player = backend.Backend().Authorize(ticket);
        backend.Backend().UpdateStatistics(player, {{"Default", ++value}});
        updates.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        start = Clock::now();
        player = backend.Backend().Authorize(ticket);
        auto page = backend.Backend().Leaderboard(player.titleId, "Default", 0, 10);
        pages.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (page.size() != 10) {
            std::printf("  the first page holds %zu entries\n", page.size());
        }
    }
    auto u = Of(updates), p = Of(pages);
    std::printf(
        "  at the handler: statistics update p50 %.0f us p99 %.0f us; first page p50 %.0f us p99 %.0f us\n",
        u.p50, u.p99, p.p50, p.p99);
}

// The calling thread's cores, and the first `count` of them from `from` on.
cpu_set_t Cores(int from, int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c = from; c < from + count; ++c) {
        CPU_SET(c, &set);
    }
    return set;
}

// A server process started while this thread is held to `cores`, which it inherits.
std::unique_ptr<ServerProcess> PinnedServer(const std::vector<std::string>& args, const cpu_set_t& cores,
                                            const ServerProcess* sharing = nullptr) {
    cpu_set_t before;
    sched_getaffinity(0, sizeof(before), &before);
    sched_setaffinity(0, sizeof(cores), &cores);
    auto server =
        sharing ? std::make_unique<ServerProcess>(args, *sharing) : std::make_unique<ServerProcess>(args);
    sched_setaffinity(0, sizeof(before), &before);
    return server;
}

void Through(const std::vector<ServerProcess*>& servers, const std::vector<std::string>& tickets,
             const Settings& settings, const char* what) {
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::vector<double>> perClient(settings.clients);
    std::vector<std::thread> clients;
    const std::string page = R"({"statistic_name":"Default","start_position":0,"max_results_count":10})";
    for (int c = 0; c < settings.clients; ++c) {
        clients.emplace_back([&, c] {
            const ServerProcess& server = *servers[c % servers.size()];
            httplib::Client client(server.Host(), server.HttpPort());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(std::chrono::seconds(30));
            const httplib::Headers auth = {{"Authorization", "Bearer " + tickets[c]}};
            std::int32_t value = 7'000'000;
            for (int n = 0; !stop; ++n) {
                const auto start = Clock::now();
                auto answer = n % 2 == 0
                                  ? client.Post("/backend/statistics", auth,
                                                R"({"statistics":[{"statistic_name":"Default","value":)" +
                                                    std::to_string(++value) + "}]}",
                                                "application/json")
                                  : client.Post("/backend/leaderboard", auth, page, "application/json");
                if (!answer || answer->status != 200) {
                    ++failures;
                }
                perClient[c].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(settings.seconds));
    stop = true;
    for (auto& t : clients) {
        t.join();
    }
    std::vector<double> all;
    for (auto& v : perClient) {
        all.insert(all.end(), v.begin(), v.end());
    }
    auto p = Of(all);
    std::printf("  http, %s: %.0f requests/s, p50 %.0f us, p99 %.0f us, %d failed\n", what,
                all.size() / settings.seconds, p.p50, p.p99, failures.load());
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"store_engines: the game backend on SQLite and on PostgreSQL"};
    Settings settings;
    app.add_option("--players", settings.players, "players on the board");
    app.add_option("--samples", settings.samples, "handler calls of each kind");
    app.add_option("--clients", settings.clients, "HTTP clients at once");
    app.add_option("--seconds", settings.seconds, "seconds of HTTP load per run");
    app.add_option("--server-cores", settings.serverCores, "cores each server process is held to");
    app.add_option("--first-core", settings.firstCore,
                   "the first of the servers' cores (the ones below are left to other work)");
    app.add_flag("--postgresql-only", settings.skipSqlite, "measure PostgreSQL alone");
    app.add_flag("--redis", settings.redis, "keep the PostgreSQL servers' boards in one Redis");
    CLI11_PARSE(app, argc, argv);
    spdlog::set_level(spdlog::level::warn);

    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int from = settings.firstCore;
    const cpu_set_t first = Cores(from, settings.serverCores);
    const cpu_set_t second = Cores(from + settings.serverCores, settings.serverCores);
    const int restFrom = from + 2 * settings.serverCores;
    const cpu_set_t rest = Cores(restFrom, std::max(1, cores - restFrom));

    if (!settings.skipSqlite) {
        std::printf("SQLite, %d players\n", settings.players);
        // The server makes its store; it is seeded while the server is stopped.
        auto one = PinnedServer(kAnyValue, first);
        one->Stop();
        std::vector<std::string> tickets;
        {
            server::Storage storage(one->DataDir(), 2);
            tickets = Seed(storage, settings, settings.clients);
            AtTheHandler(storage, tickets[0], settings);
        }
        sched_setaffinity(0, sizeof(first), &first);
        one->Restart();
        sched_setaffinity(0, sizeof(rest), &rest);
        Through({one.get()}, tickets, settings, "1 process");
    }

    // PostgreSQL and its backends run with the clients, off the servers' cores.
    sched_setaffinity(0, sizeof(rest), &rest);
    auto cluster = PostgresCluster::Start();
    std::printf("PostgreSQL 15, %d players\n", settings.players);
    cluster->Admin("CREATE DATABASE bench");
    const std::string url = cluster->Url("bench");
    std::unique_ptr<RedisServer> redis;
    std::shared_ptr<server::RedisClient> redisClient;
    if (settings.redis) {
        redis = std::make_unique<RedisServer>();
        redisClient = std::make_shared<server::RedisClient>(*server::RedisClient::Parse(redis->Url()),
                                                            std::chrono::seconds(5));
        std::printf("  boards in Redis at %s\n", redis->Url().c_str());
    }
    std::vector<std::string> tickets;
    {
        server::Storage storage(server::PostgresAddress{url}, 2);
        tickets = Seed(storage, settings, settings.clients);
        AtTheHandler(storage, tickets[0], settings, redisClient);
    }
    std::vector<std::string> onStore = kAnyValue;
    onStore.insert(onStore.end(), {"--store", url});
    if (redis) {
        onStore.insert(onStore.end(), {"--redis", redis->Url()});
    }
    auto one = PinnedServer(onStore, first);
    Through({one.get()}, tickets, settings, "1 process");
    auto two = PinnedServer(onStore, second, one.get());
    Through({one.get(), two.get()}, tickets, settings, "2 processes");
    return 0;
}
