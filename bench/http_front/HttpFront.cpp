// http_front: tallyra-server's HTTP front under hostile and heavy load, on 127.0.0.1 only, bounded in
// connections and time, for one or more servers side by side, each on cores of its own:
//
//   http_front --server before=PATH --server after=PATH [--server-cores 4] [--slowloris 2000] [--idle 1000]
//              [--probes 500] [--clients 100] [--measure-seconds 10] [--rounds 5] ...
//
// For each server in turn it
//   1. opens idle keep-alive connections (each after one GET /health) and reads the server's memory before
//      and after: memory per idle connection;
//   2. beside them opens slowloris connections that each drip one byte of a request head every 2 to 4 s,
//      times GET /health on fresh connections meanwhile, one every 10 ms, and notes when the server closes
//      the slowloris connections;
// then, the servers taking turns round after round, it measures GET /backend/statistics from keep-alive
// clients, and prints a side-by-side table of every server at the end.
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <thread>

#include "bench/http_front/Cores.h"
#include "bench/http_front/Outcome.h"
#include "bench/http_front/ServerCalls.h"
#include "bench/http_front/ServerUnderTest.h"

namespace {

using namespace http_front;

struct Settings {
    int slowloris = 2000;
    int idle = 1000;
    int probes = 500;
    int probeIntervalMs = 10;
    double probeTimeoutSeconds = 5;
    int dripMinMs = 2000;
    int dripMaxMs = 4000;
    double slowlorisSeconds = 20;
    double idleWaitSeconds = 15;
    int clients = 100;
    double warmUpSeconds = 2;
    double measureSeconds = 10;
    int rounds = 5;
    double requestTimeoutSeconds = 5;
    int sources = 200;
    int fleetThreads = 2;
    int clientThreads = 4;
    int serverCores = 4;
};

Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
        std::printf("descriptors: %llu (the servers inherit it)\n",
                    static_cast<unsigned long long>(limit.rlim_cur));
    }
}

// Waits until `done` or `limit`, checking the server still runs.
bool WaitUntil(ServerUnderTest& server, Clock::duration limit, const std::function<bool()>& done) {
    auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline && server.Alive()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

bool StillRunning(ServerUnderTest& server, Outcome& outcome, const char* during) {
    if (server.Alive()) {
        return true;
    }
    outcome.trouble = std::string("the server ") + server.ExitText() + " during " + during;
    std::printf("  %s\n%s", outcome.trouble.c_str(), server.LogTail(5).c_str());
    return false;
}

void MeasureUnderAttack(const Settings& settings, ServerUnderTest& server, const tcp::endpoint& endpoint,
                        Outcome& outcome) {
    Workers workers(settings.fleetThreads);
    IdleFleet idle(workers, endpoint, settings.sources);
    outcome.idleCount = settings.idle;
    idle.Start(settings.idle, std::chrono::seconds(1));
    WaitUntil(server, Seconds(settings.idleWaitSeconds),
              [&] { return idle.Answered() + idle.Failed() >= settings.idle; });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    outcome.idleOpened = idle.Opened();
    outcome.idleAnswered = idle.Answered();
    outcome.idleOpenAtMeasure = idle.Open();
    outcome.residentIdle = server.ResidentBytes();
    outcome.threadsIdle = server.ThreadCount();
    std::printf(
        "  idle: %ld connected, %ld answered, %d open, %ld failed; memory %.1f MiB before, %.1f MiB with "
        "them "
        "(%.0f bytes per connection); %d server threads\n",
        outcome.idleOpened, outcome.idleAnswered, outcome.idleOpenAtMeasure, idle.Failed(),
        outcome.residentBefore / 1048576.0, outcome.residentIdle / 1048576.0,
        static_cast<double>(outcome.residentIdle - outcome.residentBefore) /
            static_cast<double>(std::max(1L, outcome.idleOpened)),
        outcome.threadsIdle);
    if (!StillRunning(server, outcome, "the idle connections")) {
        return;
    }

    SlowlorisFleet slowloris(workers, endpoint, settings.sources);
    auto attackStart = Clock::now();
    slowloris.Start(settings.slowloris, std::chrono::seconds(2),
                    std::chrono::milliseconds(settings.dripMinMs),
                    std::chrono::milliseconds(settings.dripMaxMs));
    WaitUntil(server, std::chrono::seconds(10),
              [&] { return slowloris.Opened() + slowloris.Failed() >= settings.slowloris; });
    outcome.slowlorisOpenAtProbes = slowloris.Open();
    outcome.idleOpenAtProbes = idle.Open();
    std::printf("  slowloris: %d open, %ld failed to connect; idle open: %d\n", outcome.slowlorisOpenAtProbes,
                slowloris.Failed(), outcome.idleOpenAtProbes);
    long closedBefore = slowloris.ClosedByServer();
    outcome.probes =
        ProbeHealth(endpoint, settings.probes, std::chrono::milliseconds(settings.probeIntervalMs),
                    Seconds(settings.probeTimeoutSeconds));
    outcome.slowlorisClosedDuringProbes = slowloris.ClosedByServer() - closedBefore;
    PrintProbes(*outcome.probes);
    std::printf("  meanwhile the server closed %ld slowloris connections; open now: %d slowloris, %d idle\n",
                outcome.slowlorisClosedDuringProbes, slowloris.Open(), idle.Open());
    // The slowloris connections go on dripping, to see whether and when the server gives up on them.
    WaitUntil(server, attackStart + Seconds(settings.slowlorisSeconds) - Clock::now(), [] { return false; });
    outcome.slowlorisOpened = slowloris.Opened();
    outcome.slowlorisCloses = slowloris.Stop();
    outcome.idleCloses = idle.Stop();
    std::printf("  after %.0f s of slowloris (%ld connections opened in all):\n", settings.slowlorisSeconds,
                outcome.slowlorisOpened);
    PrintCloses("slowloris connections", outcome.slowlorisCloses);
    PrintCloses("idle connections", outcome.idleCloses);
}

// CPU seconds this process (the clients) has used.
double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A server of the run, and what has been measured of it so far.
struct Subject {
    Outcome outcome;
    std::optional<ServerUnderTest> server;
    tcp::endpoint endpoint;
    // GET /backend/statistics with the subject's session ticket; empty when it has none.
    std::string statistics;
    double serverCpu = 0;
    double clientCpu = 0;
    double elapsed = 0;
};

// Starts the server, measures it under idle and slowloris connections and, once /health answers again,
// makes the account the statistics rounds read with. The server is left running only when it is fit for
// them.
void Attack(const Settings& settings, const std::string& label, const std::string& binary,
            const std::optional<Cores>& cores, Subject& subject) {
    Outcome& outcome = subject.outcome;
    outcome.label = label;
    std::printf("\n== %s: %s\n", label.c_str(), binary.c_str());
    std::fflush(stdout);
    try {
        subject.server.emplace(StartOnCores(binary, cores));
        ServerUnderTest& server = *subject.server;
        std::printf("  pid %d, http on 127.0.0.1:%d\n", static_cast<int>(server.Pid()), server.HttpPort());
        subject.endpoint = tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                         static_cast<unsigned short>(server.HttpPort()));
        if (WaitForHealth(subject.endpoint, std::chrono::seconds(30)) < 0) {
            outcome.trouble = "GET /health never answered after start";
        } else {
            // A first few requests, so memory the first ones take once is in the baseline.
            for (int i = 0; i < 20; ++i) {
                FetchOnce(subject.endpoint, RequestText("GET", "/health"), std::chrono::seconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            outcome.residentBefore = server.ResidentBytes();
            MeasureUnderAttack(settings, server, subject.endpoint, outcome);
        }
        if (outcome.trouble.empty() && StillRunning(server, outcome, "the slowloris connections")) {
            outcome.recoverySeconds = WaitForHealth(subject.endpoint, std::chrono::seconds(30));
            if (outcome.recoverySeconds < 0) {
                outcome.trouble = "GET /health did not answer within 30 s of the connections closing";
            } else {
                std::printf("  GET /health answers again %.2f s after the connections closed\n",
                            outcome.recoverySeconds);
            }
        }
        std::string trouble;
        auto ticket = outcome.trouble.empty() ? SessionTicket(subject.endpoint, trouble) : std::nullopt;
        if (ticket) {
            subject.statistics =
                RequestText("GET", "/backend/statistics", "Authorization: Bearer " + *ticket + "\r\n");
        } else if (outcome.trouble.empty()) {
            outcome.trouble = "no session ticket: " + trouble;
        }
    } catch (const std::exception& error) {
        outcome.trouble = error.what();
    }
    if (!outcome.trouble.empty()) {
        std::printf("  %s\n", outcome.trouble.c_str());
        subject.server.reset();
    }
    std::fflush(stdout);
}

// One round of statistics requests on the subject's server, added to what earlier rounds measured.
void StatisticsRound(const Settings& settings, int round, Subject& subject) {
    if (!subject.server || subject.statistics.empty()) {
        std::printf(" %s -", subject.outcome.label.c_str());
        return;
    }
    ServerUnderTest& server = *subject.server;
    Workers workers(settings.clientThreads);
    auto start = Clock::now();
    double serverCpu = server.CpuSeconds();
    double clientCpu = OwnCpuSeconds();
    // The first round warms the server's caches and store connections; later ones only open connections.
    double warmUp = round == 0 ? settings.warmUpSeconds : std::min(settings.warmUpSeconds, 0.5);
    auto figures = MeasureThroughput(
        workers, subject.endpoint, settings.sources, settings.clients, subject.statistics, Seconds(warmUp),
        Seconds(settings.measureSeconds / settings.rounds), Seconds(settings.requestTimeoutSeconds));
    subject.elapsed += std::chrono::duration<double>(Clock::now() - start).count();
    subject.serverCpu += server.CpuSeconds() - serverCpu;
    subject.clientCpu += OwnCpuSeconds() - clientCpu;
    std::printf(" %s %.0f/s", subject.outcome.label.c_str(), figures.PerSecond());
    if (!subject.outcome.throughput) {
        subject.outcome.throughput.emplace();
    }
    subject.outcome.throughput->Add(figures);
    if (!server.Alive()) {
        StillRunning(server, subject.outcome, "the statistics requests");
        subject.server.reset();
    }
}

// The statistics rounds, taking the servers in turn round after round, so a machine whose other work comes
// and goes weighs on each alike.
void MeasureStatistics(const Settings& settings, const std::optional<Cores>& cores,
                       std::vector<Subject>& subjects) {
    if (std::none_of(subjects.begin(), subjects.end(),
                     [](const Subject& s) { return s.server.has_value(); })) {
        return;
    }
    std::printf("\n== GET /backend/statistics, %d keep-alive clients, %d rounds of %.1f s each\n",
                settings.clients, settings.rounds, settings.measureSeconds / settings.rounds);
    for (int round = 0; round < settings.rounds; ++round) {
        std::printf("  round %d:", round + 1);
        for (auto& subject : subjects) {
            StatisticsRound(settings, round, subject);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    int clientCores = std::min(settings.clientThreads, CoreCount(cores, false));
    for (auto& subject : subjects) {
        Outcome& outcome = subject.outcome;
        if (!outcome.throughput || subject.elapsed <= 0) {
            continue;
        }
        outcome.serverBusy = subject.serverCpu / (subject.elapsed * CoreCount(cores, true));
        outcome.clientsBusy = subject.clientCpu / (subject.elapsed * clientCores);
        std::printf("  %s:", outcome.label.c_str());
        PrintThroughput(*outcome.throughput, settings.clients);
        std::printf(
            "    the server kept %.0f%% of its %d cores busy, the clients %.0f%% of their %d threads\n",
            100 * outcome.serverBusy, CoreCount(cores, true), 100 * outcome.clientsBusy, clientCores);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "http_front: tallyra-server's HTTP front under slowloris, idle and keep-alive load on 127.0.0.1"};
    Settings settings;
    std::vector<std::string> servers;
    app.add_option("--server", servers, "LABEL=PATH (or PATH) of a tallyra-server to start; once per server");
    app.add_option("--server-cores", settings.serverCores, "cores kept for the server; 0 shares them all")
        ->check(CLI::Range(0, 64));
    app.add_option("--slowloris", settings.slowloris, "slowloris connections")->check(CLI::Range(0, 8000));
    app.add_option("--idle", settings.idle, "idle keep-alive connections")->check(CLI::Range(1, 8000));
    app.add_option("--probes", settings.probes, "GET /health probes")->check(CLI::Range(1, 10000));
    app.add_option("--probe-interval-ms", settings.probeIntervalMs, "between probe starts")
        ->check(CLI::Range(1, 1000));
    app.add_option("--probe-timeout", settings.probeTimeoutSeconds, "seconds a probe may take")
        ->check(CLI::Range(0.1, 30.0));
    app.add_option("--drip-min-ms", settings.dripMinMs, "shortest pause between slowloris bytes")
        ->check(CLI::Range(10, 60000));
    app.add_option("--drip-max-ms", settings.dripMaxMs, "longest pause between slowloris bytes")
        ->check(CLI::Range(10, 60000));
    app.add_option("--slowloris-seconds", settings.slowlorisSeconds,
                   "how long the slowloris connections drip")
        ->check(CLI::Range(1.0, 300.0));
    app.add_option("--idle-wait", settings.idleWaitSeconds,
                   "seconds to wait for the idle connections' answers")
        ->check(CLI::Range(1.0, 120.0));
    app.add_option("--clients", settings.clients, "keep-alive statistics clients")
        ->check(CLI::Range(1, 2000));
    app.add_option("--warm-up-seconds", settings.warmUpSeconds, "statistics requests before measuring")
        ->check(CLI::Range(0.0, 60.0));
    app.add_option("--measure-seconds", settings.measureSeconds, "statistics requests measured")
        ->check(CLI::Range(1.0, 120.0));
    app.add_option("--rounds", settings.rounds,
                   "statistics rounds the measured time is split into, servers in turn")
        ->check(CLI::Range(1, 100));
    app.add_option("--request-timeout", settings.requestTimeoutSeconds,
                   "seconds a statistics request may take")
        ->check(CLI::Range(0.1, 30.0));
    app.add_option("--sources", settings.sources, "loopback addresses the load comes from (127.1.x.y)")
        ->check(CLI::Range(1, 60000));
    app.add_option("--client-threads", settings.clientThreads, "threads of the statistics clients")
        ->check(CLI::Range(1, 64));
    CLI11_PARSE(app, argc, argv);
    settings.dripMaxMs = std::max(settings.dripMaxMs, settings.dripMinMs);
#ifdef TALLYRA_SERVER_BINARY
    if (servers.empty()) {
        servers.push_back(std::string("current=") + TALLYRA_SERVER_BINARY);
    }
#endif
    if (servers.empty()) {
        std::fprintf(stderr, "http_front: name a server with --server LABEL=PATH\n");
        return 2;
    }

    // Line by line even into a file or a pipe, so a long run can be followed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    RaiseDescriptorLimit();
    auto cores = SplitCores(settings.serverCores);
    std::printf("load from %d loopback addresses (127.1.x.y); probes from 127.0.0.1\n", settings.sources);
    std::vector<Subject> subjects(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        auto equals = servers[i].find('=');
        std::string label =
            equals == std::string::npos ? "server " + std::to_string(i + 1) : servers[i].substr(0, equals);
        std::string binary = equals == std::string::npos ? servers[i] : servers[i].substr(equals + 1);
        Attack(settings, label, binary, cores, subjects[i]);
    }
    MeasureStatistics(settings, cores, subjects);
    std::vector<Outcome> outcomes;
    for (auto& subject : subjects) {
        subject.server.reset();
        outcomes.push_back(subject.outcome);
    }
    PrintTable(outcomes, settings.clients);
    bool measured =
        std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.trouble.empty(); });
    return measured ? 0 : 1;
}
