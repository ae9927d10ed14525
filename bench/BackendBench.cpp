// The game backend with 1,000,000 players on the board: the first global page, a friends page of 50
// friends and a statistics update, each measured at the handler (the service call a request makes,
// ticket check included) and through the HTTP API on loopback, then with 100 clients at once. Then the
// board at depth: pages at positions 0, 500,000 and 999,990 and the player's own rank through HTTP, beside
// the store's own OFFSET page and count as they were read before the in-memory index; 17 clients reading
// deep pages beside one reading the top 10; the index's start-up load and its memory per entry.
//
// The store is seeded directly (one transaction of bulk inserts) in a temporary folder. Build with
// -DCMAKE_BUILD_TYPE=Release for figures. Counters: p50_us and p99_us per request, req_per_s.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <malloc.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "server/BoardIndex.h"
#include "server/HttpBackend.h"
#include "server/Secrets.h"
#include "server/Storage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The page positions further down depend on this count: 999,990 is the start of the last full page
// of ten, and the random deep pages stop at kPlayers - 10. Change them together.
constexpr int kPlayers = 1'000'000;
constexpr int kFriends = 50;
constexpr const char* kTitle = "TQ1";

// One seeded store and one running backend, shared by the benchmarks here. The order in the
// constructor matters: the store is opened, filled, then served, and only then can the player log
// in. Updates made by one benchmark stay in the store for those that run after it.
struct World {
    World() {
        spdlog::set_level(spdlog::level::warn);
        // The process id keeps two runs at the same time out of each other's folder. Ids are
        // reused, so a folder left by a killed run is removed first.
        dir = fs::temp_directory_path() / ("tallyra-backend-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        storage = std::make_unique<server::Storage>(dir, server::HttpBackend::StoreConnections(options));
        // The board is seeded with values far past one quiz's best and the posts keep rising past them: this
        // measures the store, not the score rules, so the route takes any 32-bit value here.
        options.backend.values = {std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()};
        // Seeding goes straight into the store, past the service, so it has to be done before
        // Start, which loads the boards from the store.
        Seed();
        backend = std::make_unique<server::HttpBackend>(*storage, secrets, options);
        auto starting = Clock::now();
        // Port 0 lets the system pick a free port; the one returned is what Client() connects to.
        port = backend->Start("127.0.0.1", 0);
        startSeconds = std::chrono::duration<double>(Clock::now() - starting).count();
        // Logs in with the token whose hash Seed stored for user 1. The session ticket from this
        // login is what the handler benchmarks authorize and what PostOk sends as the bearer.
        ticket = backend->Backend().LogIn(kTitle, token, false).sessionTicket;
        player = backend->Backend().Authorize(ticket);
    }
    // The backend was built on *storage, so it is stopped and destroyed first. The folder goes
    // last, once the store has closed its files.
    ~World() {
        backend->Stop();
        backend.reset();
        storage.reset();
        fs::remove_all(dir);
    }

    // Users 1..kPlayers, each a player with a Default value; user 1 is "us", friends with users 2..51.
    void Seed() {
        auto start = Clock::now();
        auto db = storage->Acquire();
        // A negative cache_size is in KiB, so this gives the connection about 500 MB while it
        // inserts. The setting belongs to the connection, which goes back to the store afterwards;
        // it is therefore set to -2000, SQLite's usual default, before Seed ends.
        db->Exec("PRAGMA cache_size=-500000");
        // With the index in place, a million inserts with random values would each have to find
        // their spot in it. It is dropped here and built once from the finished table after the
        // commit.
        db->Exec("DROP INDEX backend_statistics_board");
        // One transaction for all rows; without it SQLite would commit each insert on its own.
        server::Database::Transaction transaction(*db);
        // The fixed seed gives the same scores on every run with the same standard library, so
        // figures of different runs compare the same board.
        std::mt19937 random(7);
        std::uniform_int_distribution<int> score(0, 5'000'000);
        auto user = db->Prepare(
            "INSERT INTO social_users (id, name, email, password_hash, created_at) VALUES (?, ?, ?, 'x', 0)");
        auto playerRow = db->Prepare(
            "INSERT INTO backend_players (id, player_id, title_id, social_user_id, display_name, created_at) "
            "VALUES (?, ?, ?, ?, ?, 0)");
        auto stat = db->Prepare(
            "INSERT INTO backend_statistics (player, title_id, name, value, updated_at) VALUES (?, ?, "
            "'Default', ?, ?)");
        for (int i = 1; i <= kPlayers; ++i) {
            const std::string id = std::to_string(i);
            user->Bind(1, i).Bind(2, "Player " + id).Bind(3, "p" + id + "@example.org").Run();
            // A statement that has run must be reset before it can take new values and run again.
            user->Reset();
            playerRow->Bind(1, i).Bind(2, "P" + id).Bind(3, kTitle).Bind(4, i).Bind(5, id).Run();
            playerRow->Reset();
            // The loop number also serves as the update time, which settles equal scores: if
            // players 10 and 20 both hold 4,000, player 10 stands first, as the board's order
            // takes the earlier time.
            stat->Bind(1, i).Bind(2, kTitle).Bind(3, score(random)).Bind(4, i).Run();
            stat->Reset();
        }
        auto friendRow = db->Prepare(
            "INSERT INTO social_friends (user_id, friend_id, created_at) VALUES (?, ?, 0), (?, ?, 0)");
        // A friendship is stored in both directions: f = 2 writes the rows (1, 2) and (2, 1), so
        // 50 friends make 100 rows.
        for (int f = 2; f <= kFriends + 1; ++f) {
            friendRow->Bind(1, 1).Bind(2, f).Bind(3, f).Bind(4, 1).Run();
            friendRow->Reset();
        }
        // Only the token's hash goes into the store; the plain token is kept in the member for the
        // login in the constructor.
        token = secrets.NewToken();
        auto tokenRow = db->Prepare(
            "INSERT INTO social_tokens (token_hash, user_id, permissions, created_at, expires_at) VALUES (?, "
            "1, 'public_profile', 0, ?)");
        // The expiry is given as a 64-bit value because 4,000,000,000 is past the 32-bit signed
        // limit of 2,147,483,647.
        tokenRow->BindBlob(1, server::Secrets::TokenHash(token)).Bind(2, std::int64_t{4'000'000'000}).Run();
        transaction.Commit();
        db->Exec(
            "CREATE INDEX backend_statistics_board ON backend_statistics(title_id, name, value DESC, "
            "updated_at, player)");
        // No ANALYZE: the queries must be fast on the plans a live store gets.
        db->Exec("PRAGMA cache_size=-2000");
        seedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }

    fs::path dir;
    server::Secrets secrets;
    server::HttpBackend::Options options;
    std::unique_ptr<server::Storage> storage;
    std::unique_ptr<server::HttpBackend> backend;
    int port = 0;
    std::string token;
    std::string ticket;
    server::BackendService::Player player;
    double seedSeconds = 0;
    // The HTTP side's start with the store seeded: the boards' load, then the listener.
    double startSeconds = 0;
};

// Built on the first call, once, even if several threads ask together, and destroyed when the
// program exits. The first caller pays for the seeding, so benchmarks call it, directly or through
// Client(), before their timed loop.
World& TheWorld() {
    static World world;
    return world;
}

// Sorts the caller's vector in place and reads the percentiles by index: with 200 samples p50 is
// element 100 and p99 element 198; with one sample both are element 0. Without samples no counters
// are set.
void Report(benchmark::State& state, std::vector<double>& micros) {
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters["seed_s"] = TheWorld().seedSeconds;
    state.counters["start_s"] = TheWorld().startSeconds;
}

// Google Benchmark's own figure is a mean over the iterations, so each call to work is also timed
// separately to get percentiles. Space for 100,000 samples is reserved up front to keep the vector
// from growing between calls until then.
template <class Work>
void Timed(benchmark::State& state, Work work) {
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        auto start = Clock::now();
        work();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Report(state, micros);
}

// --- at the handler ---

void BM_GlobalFirstPage_Handler(benchmark::State& state) {
    auto& w = TheWorld();
    Timed(state, [&] {
        // The ticket check is inside the timed work because a real request makes it too. The other
        // handler benchmarks do the same, which keeps them comparable with the HTTP ones.
        auto player = w.backend->Backend().Authorize(w.ticket);
        benchmark::DoNotOptimize(w.backend->Backend().Leaderboard(player.titleId, "Default", 0, 10));
    });
}
BENCHMARK(BM_GlobalFirstPage_Handler)->Unit(benchmark::kMicrosecond);

void BM_FriendsPage50_Handler(benchmark::State& state) {
    auto& w = TheWorld();
    Timed(state, [&] {
        auto player = w.backend->Backend().Authorize(w.ticket);
        auto page = w.backend->Backend().FriendsLeaderboard(player, "Default", 0, 100, true);
        // 50 friends and the player make 51, well under the limit of 100 asked for. A different
        // count means that the seeding or the query is off, and the time would then describe
        // another amount of work.
        if (page.size() != kFriends + 1) {
            state.SkipWithError("the friends page does not hold 51 entries");
        }
    });
}
BENCHMARK(BM_FriendsPage50_Handler)->Unit(benchmark::kMicrosecond);

void BM_StatisticUpdate_Handler(benchmark::State& state) {
    auto& w = TheWorld();
    // Seeded scores end at 5,000,000 and the value is raised before it is sent, so the first post
    // is 6,000,001 and lies above every seeded player.
    std::int32_t value = 6'000'000;
    Timed(state, [&] {
        auto player = w.backend->Backend().Authorize(w.ticket);
        w.backend->Backend().UpdateStatistics(player, {{"Default", ++value}});
    });
}
BENCHMARK(BM_StatisticUpdate_Handler)->Unit(benchmark::kMicrosecond);

// --- through the HTTP API, one client ---

std::unique_ptr<httplib::Client> Client() {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", TheWorld().port);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_read_timeout(std::chrono::seconds(30));
    return client;
}

const std::string kFirstPage = R"({"statistic_name":"Default","start_position":0,"max_results_count":10})";
const std::string kFriendsPage = R"({"statistic_name":"Default","start_position":0,"max_results_count":100})";

std::string Update(std::int32_t value) {
    return R"({"statistics":[{"statistic_name":"Default","value":)" + std::to_string(value) + "}]}";
}

// Guards failureKinds, which the client threads fill through PostOk. The entries stay until
// Concurrent prints and clears them.
std::mutex failuresMutex;
std::map<std::string, int> failureKinds;

// Only status 200 counts as success. A failure is tallied by its status and the first 60
// characters of the body, or by httplib's error name when no answer came, so that many equal
// failures become one line with a count. The lock is taken on the failure path only and does not
// slow good requests.
bool PostOk(httplib::Client& client, const std::string& path, const std::string& body) {
    auto answer =
        client.Post(path, {{"Authorization", "Bearer " + TheWorld().ticket}}, body, "application/json");
    if (answer && answer->status == 200) {
        return true;
    }
    std::lock_guard lock(failuresMutex);
    ++failureKinds[answer ? std::to_string(answer->status) + " " + answer->body.substr(0, 60)
                          : httplib::to_string(answer.error())];
    return false;
}

void BM_GlobalFirstPage_Http(benchmark::State& state) {
    auto client = Client();
    Timed(state, [&] {
        if (!PostOk(*client, "/backend/leaderboard", kFirstPage)) {
            state.SkipWithError("request failed");
        }
    });
}
BENCHMARK(BM_GlobalFirstPage_Http)->Unit(benchmark::kMicrosecond);

void BM_FriendsPage50_Http(benchmark::State& state) {
    auto client = Client();
    Timed(state, [&] {
        if (!PostOk(*client, "/backend/friends-leaderboard", kFriendsPage)) {
            state.SkipWithError("request failed");
        }
    });
}
BENCHMARK(BM_FriendsPage50_Http)->Unit(benchmark::kMicrosecond);

void BM_StatisticUpdate_Http(benchmark::State& state) {
    auto client = Client();
    std::int32_t value = 7'000'000;
    Timed(state, [&] {
        if (!PostOk(*client, "/backend/statistics", Update(++value))) {
            state.SkipWithError("request failed");
        }
    });
}
BENCHMARK(BM_StatisticUpdate_Http)->Unit(benchmark::kMicrosecond);

// --- 100 clients at once, each on its own keep-alive connection, for two seconds ---

enum class Kind { GlobalPage, FriendsPage, Update };

// Threads send requests as fast as they are answered while this thread sleeps for two seconds; the
// samples are merged after the join. One benchmark iteration is thus the whole two-second run, and
// the percentiles come from the single requests in it.
void Concurrent(benchmark::State& state, Kind kind) {
    constexpr int kClients = 100;
    TheWorld();  // seeded before the clock starts
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int> failures{0};
        // Sized before the threads start, so the outer vector never moves and each thread appends
        // to its own element without a lock. It is read only after the join.
        std::vector<std::vector<double>> perClient(kClients);
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            // c is captured by value: by reference, a thread would see the loop's later values and
            // write into another client's samples.
            clients.emplace_back([&, c] {
                auto client = Client();
                // Starting points lie a million apart, so that clients do not post the same
                // values: client 0 begins with 8,000,001 and client 99 with 107,000,001, still far
                // inside 32 bits.
                std::int32_t value = 8'000'000 + c * 1'000'000;
                while (!stop) {
                    auto start = Clock::now();
                    bool ok = kind == Kind::GlobalPage ? PostOk(*client, "/backend/leaderboard", kFirstPage)
                              : kind == Kind::FriendsPage
                                  ? PostOk(*client, "/backend/friends-leaderboard", kFriendsPage)
                                  : PostOk(*client, "/backend/statistics", Update(++value));
                    if (!ok) {
                        ++failures;
                    }
                    // The time of a failed request is kept as well, so p50, p99 and req_per_s
                    // cover all requests sent; read them together with the failures counter.
                    perClient[c].push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                }
            });
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // A client looks at the flag only between requests, so each one finishes the request it is
        // in before the join returns.
        stop = true;
        for (auto& t : clients) {
            t.join();
        }
        std::vector<double> all;
        for (auto& v : perClient) {
            all.insert(all.end(), v.begin(), v.end());
        }
        state.counters["req_per_s"] = all.size() / 2.0;
        state.counters["failures"] = failures.load();
        std::lock_guard lock(failuresMutex);
        // In this loop kind is the failure's text and hides the parameter of the same name.
        for (const auto& [kind, count] : failureKinds) {
            std::fprintf(stderr, "failure: %s x%d\n", kind.c_str(), count);
        }
        failureKinds.clear();
        Report(state, all);
    }
}

void BM_Concurrent100_GlobalPage_Http(benchmark::State& state) {
    Concurrent(state, Kind::GlobalPage);
}
void BM_Concurrent100_FriendsPage_Http(benchmark::State& state) {
    Concurrent(state, Kind::FriendsPage);
}
void BM_Concurrent100_StatisticUpdate_Http(benchmark::State& state) {
    Concurrent(state, Kind::Update);
}
// One iteration is already a full two-second run, so the library must not repeat it to find a
// count. Real time is used because the measuring thread mostly sleeps and its CPU time would say
// nothing.
BENCHMARK(BM_Concurrent100_GlobalPage_Http)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Concurrent100_FriendsPage_Http)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Concurrent100_StatisticUpdate_Http)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// --- the board at depth ---

std::string PageAt(int position) {
    return R"({"statistic_name":"Default","start_position":)" + std::to_string(position) +
           R"(,"max_results_count":10})";
}

void BM_GlobalPageAt_Http(benchmark::State& state) {
    auto client = Client();
    // Built once before the loop, so that making the request text is not part of the timed work.
    const std::string body = PageAt(static_cast<int>(state.range(0)));
    Timed(state, [&] {
        if (!PostOk(*client, "/backend/leaderboard", body)) {
            state.SkipWithError("request failed");
        }
    });
}
// The arguments are the top, the middle, the last ten entries and a position far past the end of
// the board, where there is nothing to return.
BENCHMARK(BM_GlobalPageAt_Http)
    ->Arg(0)
    ->Arg(500'000)
    ->Arg(999'990)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMicrosecond);

void BM_GlobalPageAt_Handler(benchmark::State& state) {
    auto& w = TheWorld();
    const int position = static_cast<int>(state.range(0));
    Timed(state, [&] {
        auto player = w.backend->Backend().Authorize(w.ticket);
        benchmark::DoNotOptimize(w.backend->Backend().Leaderboard(player.titleId, "Default", position, 10));
    });
}
BENCHMARK(BM_GlobalPageAt_Handler)
    ->Arg(0)
    ->Arg(500'000)
    ->Arg(999'990)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMicrosecond);

void BM_OwnRank_Handler(benchmark::State& state) {
    auto& w = TheWorld();
    Timed(state, [&] {
        auto player = w.backend->Backend().Authorize(w.ticket);
        benchmark::DoNotOptimize(w.backend->Backend().Rank(player, "Default", true));
    });
}
BENCHMARK(BM_OwnRank_Handler)->Unit(benchmark::kMicrosecond);

void BM_OwnRank_Http(benchmark::State& state) {
    auto client = Client();
    Timed(state, [&] {
        if (!PostOk(*client, "/backend/rank", R"({"statistic_name":"Default"})")) {
            state.SkipWithError("request failed");
        }
    });
}
BENCHMARK(BM_OwnRank_Http)->Unit(benchmark::kMicrosecond);

// The page as the store read it before the index (ticket check, then ORDER BY ... LIMIT ... OFFSET), at the
// handler: its cost is the store's, far above what HTTP adds.
void BM_StoreOffsetPageAt_Handler(benchmark::State& state) {
    auto& w = TheWorld();
    const int position = static_cast<int>(state.range(0));
    Timed(state, [&] {
        auto player = w.backend->Backend().Authorize(w.ticket);
        // The connection is taken and given back within each timed call. The statement is declared
        // after it and so is destroyed first, while the connection is still held.
        auto db = w.storage->Acquire();
        auto page = db->Prepare(
            "SELECT p.player_id, p.display_name, s.value, p.social_user_id FROM backend_statistics s "
            "JOIN backend_players p ON p.id = s.player WHERE s.title_id = ? AND s.name = ? "
            "ORDER BY s.value DESC, s.updated_at, s.player LIMIT ? OFFSET ?");
        page->Bind(1, player.titleId).Bind(2, "Default").Bind(3, 10).Bind(4, position);
        int rows = 0;
        // SQLite produces rows as they are stepped, so all of them must be read for the query to
        // do its work. It passes over the skipped rows one by one: position 500,000 means walking
        // 500,010 entries to return ten, and 10,000,000 walks the whole board to return none.
        while (page->Step()) {
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    });
}
// The count is fixed and low because the deep positions take long.
BENCHMARK(BM_StoreOffsetPageAt_Handler)
    ->Arg(0)
    ->Arg(500'000)
    ->Arg(999'990)
    ->Arg(10'000'000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The own rank as the store would count it: the players above the caller.
void BM_StoreCountRank_Handler(benchmark::State& state) {
    auto& w = TheWorld();
    Timed(state, [&] {
        auto player = w.backend->Backend().Authorize(w.ticket);
        auto db = w.storage->Acquire();
        auto count = db->Prepare(
            "SELECT count(*) FROM backend_statistics s, backend_statistics me WHERE me.player = ?1 AND "
            "me.name = ?2 "
            "AND s.title_id = me.title_id AND s.name = me.name AND (s.value > me.value OR (s.value = "
            "me.value AND "
            "(s.updated_at < me.updated_at OR (s.updated_at = me.updated_at AND s.player < me.player))))");
        // The count of players ahead is a rank from zero: 0 for the first player. Of two with
        // equal values the earlier update is ahead, and at equal times the lower player row, the
        // same order as the board's pages. A count yields exactly one row, so one Step is enough.
        count->Bind(1, player.row).Bind(2, "Default").Step();
        benchmark::DoNotOptimize(count->Int(0));
    });
}
BENCHMARK(BM_StoreCountRank_Handler)->Iterations(20)->Unit(benchmark::kMillisecond);

// One client reads the top 10 for two seconds alone, then two seconds beside 17 clients reading pages
// deep in the board (argument 1), or, as the control on this machine, the top 10 too (argument 0);
// top10_alone_p99_us against top10_beside_p99_us.
void BM_Top10BesideDeepPages_Http(benchmark::State& state) {
    constexpr int kDeepClients = 17;
    TheWorld();
    // Runs for two seconds of clock time on a connection of its own and appends the time of each
    // request. A failed request ends this reading early; the return leaves only the lambda.
    auto topTen = [&](std::vector<double>& micros) {
        auto client = Client();
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < until) {
            auto start = Clock::now();
            if (!PostOk(*client, "/backend/leaderboard", kFirstPage)) {
                state.SkipWithError("top-10 request failed");
                return;
            }
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    };
    // Takes the samples by value, so sorting does not touch the caller's vector. Nine samples at p
    // = 0.5 give element 4; the min keeps p = 1 inside the vector, and no samples give 0.
    auto percentile = [](std::vector<double> v, double p) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[std::min(v.size() - 1, static_cast<std::size_t>(v.size() * p))];
    };
    for (auto _ : state) {
        std::vector<double> alone;
        // Measured before any of the other clients exist, as the base line for the second reading.
        topTen(alone);
        std::atomic<bool> stop{false};
        std::vector<std::vector<double>> deep(kDeepClients);
        std::vector<std::thread> clients;
        for (int c = 0; c < kDeepClients; ++c) {
            clients.emplace_back([&, c] {
                auto client = Client();
                // Seeded with the client's number, so the clients read different pages but the
                // same ones in each run. The highest position, 999,990, still has a full page of
                // ten.
                std::mt19937 random(c);
                std::uniform_int_distribution<int> position(500'000, kPlayers - 10);
                while (!stop) {
                    auto start = Clock::now();
                    // Both arguments put the same 17 clients on the server, so a difference
                    // between their top10_beside figures comes from the depth of the pages and not
                    // from the load of more clients.
                    PostOk(*client, "/backend/leaderboard",
                           state.range(0) == 1 ? PageAt(position(random)) : kFirstPage);
                    deep[c].push_back(
                        std::chrono::duration<double, std::micro>(Clock::now() - start).count());
                }
            });
        }
        std::vector<double> beside;
        topTen(beside);
        stop = true;
        for (auto& t : clients) {
            t.join();
        }
        std::vector<double> deepAll;
        for (auto& v : deep) {
            deepAll.insert(deepAll.end(), v.begin(), v.end());
        }
        state.counters["top10_alone_p50_us"] = percentile(alone, 0.5);
        state.counters["top10_alone_p99_us"] = percentile(alone, 0.99);
        state.counters["top10_beside_p50_us"] = percentile(beside, 0.5);
        state.counters["top10_beside_p99_us"] = percentile(beside, 0.99);
        state.counters["deep_p99_us"] = percentile(deepAll, 0.99);
        state.counters["deep_req_per_s"] = deepAll.size() / 2.0;
    }
}
BENCHMARK(BM_Top10BesideDeepPages_Http)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The boards read from the store into a fresh index, as at start; heap_bytes_per_entry is what the index
// holds per board entry.
void BM_BoardIndexLoad(benchmark::State& state) {
    auto& w = TheWorld();
    for (auto _ : state) {
        // Bytes in use on the heap before the index exists; the same reading after the load, less
        // this one, is taken as the index's size.
        auto before = mallinfo2().uordblks;
        auto index = std::make_unique<server::BoardIndex>();
        {
            // The inner block gives the connection back before the heap is read again.
            auto db = w.storage->Acquire();
            index->Load(*db);
        }
        // Counting, reporting and freeing the index are kept out of the load time. The index is
        // freed before the clock resumes, so the next round's first heap reading does not include
        // it.
        state.PauseTiming();
        const std::size_t entries = index->Size(kTitle, "Default");
        state.counters["entries"] = static_cast<double>(entries);
        // At least one entry is assumed in the division, so an empty board does not divide by
        // zero.
        state.counters["heap_bytes_per_entry"] = static_cast<double>(mallinfo2().uordblks - before) /
                                                 static_cast<double>(std::max<std::size_t>(entries, 1));
        index.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoardIndexLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
