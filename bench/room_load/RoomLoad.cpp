// room_load: the room service under load, on 127.0.0.1 only, bounded in clients and time.
//
//   room_load [--rooms 5000] [--threads 8] [--questions 25] [--question-ms 5000] [--ping-ms 3000]
//             [--server PATH [--server-cores 2] [--tls] | --port N] [--timeline]
//
// Starts tallyra-server on cores of its own (or uses one on 127.0.0.1:N), then drives two clients per room
// through connect, match (join-or-create a two-player room), a duel's worth of calls and leave, and prints:
// the bare TCP round trip on loopback for comparison, what one arrival costs (connect, hello, welcome, one
// device at a time), the server's memory per idle connection, the round trip of a call relayed by the
// server while every room plays (as the fleet's clients see it, and as a probe device on a thread of its
// own sees it), and the room thread's CPU time. With --tls the server serves a throw-away certificate and
// every client speaks TLS, verifying it as the game does: the arrivals then include the TLS handshake, and
// its time is printed on its own.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "bench/room_load/LoadClient.h"
#include "bench/room_load/Probe.h"
#include "bench/room_load/ServerUnderTest.h"
#include "support/TestCertificate.h"

namespace {

using namespace room_load;

// Devices that arrive one after another before the fleet, for the cost of one arrival.
constexpr int kArrivals = 500;

// The probe asks again this long after each answer: about 200 calls a second, under the 300 a second the
// server lets one client send (past its burst, a faster probe is cut off a few seconds into the duels).
constexpr std::chrono::microseconds kProbePause{5000};

// Raises this process's descriptor limit to its hard limit (the server it starts does the same) and
// returns it.
long RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
    std::printf("descriptors: %llu\n", static_cast<unsigned long long>(limit.rlim_cur));
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 30 : static_cast<long>(limit.rlim_cur);
}

// Descriptors a process needs besides its room connections: this one's probes, control and standard
// files (some 20 when counted), the server's store, logs, listeners and event loop (some 70).
constexpr long kDescriptorsBesides = 160;

// Puts the calling thread, and so the server it starts next, on the first `serverCores` of the cores this
// process may use, and returns the rest for the load; empty when there are too few cores to split. The
// players' devices are other machines: the clients' threads must not take the room thread's core when its
// writes wake them, as the scheduler otherwise likes to do on one machine.
std::optional<cpu_set_t> PinServerCores(int serverCores) {
    cpu_set_t allowed;
    if (serverCores <= 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) < serverCores + 2) {
        return std::nullopt;
    }
    cpu_set_t server;
    cpu_set_t load;
    CPU_ZERO(&server);
    CPU_ZERO(&load);
    std::string serverList;
    std::string loadList;
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            bool forServer = taken++ < serverCores;
            CPU_SET(cpu, forServer ? &server : &load);
            (forServer ? serverList : loadList) += " " + std::to_string(cpu);
        }
    }
    if (sched_setaffinity(0, sizeof server, &server) != 0) {
        return std::nullopt;
    }
    std::printf("cores: the server on%s, the load on%s\n", serverList.c_str(), loadList.c_str());
    return load;
}

double Percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

void PrintRoundTrips(const char* what, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    std::printf("%s: %zu samples, median %.3f ms, p90 %.3f ms, p99 %.3f ms, p99.9 %.3f ms, max %.3f ms\n",
                what, samples.size(), Percentile(samples, 0.5), Percentile(samples, 0.9),
                Percentile(samples, 0.99), Percentile(samples, 0.999),
                samples.empty() ? 0.0 : samples.back());
}

// Bare TCP round trips on loopback: 8 bytes there and back, Nagle off, blocking sockets, one after the
// other with a pause between them, until the count is reached or `stop` is set. Run beside the load it is
// the control: what the machine itself does to a round trip meanwhile.
std::vector<RoundTrip> BareRoundTrips(int count, std::chrono::microseconds pause,
                                      const std::atomic<bool>& stop) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread echo([listener] {
        int peer = accept(listener, nullptr, nullptr);
        int one = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char bytes[8];
        while (recv(peer, bytes, sizeof bytes, MSG_WAITALL) == 8 && send(peer, bytes, 8, 0) == 8) {
        }
        close(peer);
    });
    int client = socket(AF_INET, SOCK_STREAM, 0);
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::vector<RoundTrip> samples;
    char bytes[8] = {};
    for (int i = 0; i < count && !stop; ++i) {
        auto start = Clock::now();
        if (send(client, bytes, 8, 0) != 8 || recv(client, bytes, 8, MSG_WAITALL) != 8) {
            break;
        }
        samples.push_back({start, std::chrono::duration<double, std::milli>(Clock::now() - start).count()});
        if (pause.count() > 0) {
            std::this_thread::sleep_for(pause);
        }
    }
    close(client);
    echo.join();
    close(listener);
    return samples;
}

std::vector<double> Milliseconds(const std::vector<RoundTrip>& trips) {
    std::vector<double> all;
    for (const auto& trip : trips) {
        all.push_back(trip.milliseconds);
    }
    return all;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit, const char* what) {
    auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            std::printf("gave up waiting: %s\n", what);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// CPU seconds this process (the clients) has used.
double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Worker {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard = asio::make_work_guard(io);
    std::vector<RoundTrip> roundTrips;
    std::vector<double> handshakes;
    std::thread thread;
};

// The clients' TLS, as the game's room client sets it up: the certificate verified against the one file
// trusted, and for the address connected to.
asio::ssl::context ClientTls(const std::filesystem::path& caFile) {
    asio::ssl::context context(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
    context.load_verify_file(caFile.string());
    context.set_verify_mode(asio::ssl::verify_peer);
    context.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"room_load: the room service under load on 127.0.0.1"};
    int rooms = 5000;
    int threads = 8;
    int batch = 500;
    DuelPlan plan;
    int questionMs = static_cast<int>(plan.questionPeriod.count());
    int pingMs = static_cast<int>(plan.pingPeriod.count());
    std::string binary;
#ifdef TALLYRA_SERVER_BINARY
    binary = TALLYRA_SERVER_BINARY;
#endif
    int port = 0;
    int serverCores = 2;
    bool timeline = false;
    bool tls = false;
    app.add_flag("--timeline", timeline, "round trips second by second");
    app.add_option("--rooms", rooms, "duel rooms (two clients each)")->check(CLI::Range(1, 10'000'000));
    app.add_option("--threads", threads, "client threads")->check(CLI::Range(1, 64));
    app.add_option("--questions", plan.questions, "questions per duel")->check(CLI::Range(1, 200));
    app.add_option("--question-ms", questionMs, "milliseconds per question")->check(CLI::Range(10, 60000));
    app.add_option("--ping-ms", pingMs, "milliseconds between a client's keep-alive ticks")
        ->check(CLI::Range(100, 60000));
    app.add_option("--server", binary, "tallyra-server to start");
    app.add_option("--game-version", plan.gameVersion,
                   "the clients' game version: runs of different versions on one fleet of room processes "
                   "never share a room name");
    auto* portOption = app.add_option("--port", port, "use the room service already on 127.0.0.1:PORT");
    app.add_flag("--tls", tls, "serve the room service over TLS with a throw-away certificate")
        ->excludes(portOption);
    app.add_option("--server-cores", serverCores, "cores kept for the server it starts; 0 shares them all")
        ->check(CLI::Range(0, 64));
    CLI11_PARSE(app, argc, argv);
    plan.questionPeriod = std::chrono::milliseconds(questionMs);
    plan.pingPeriod = std::chrono::milliseconds(pingMs);
    int clients = rooms * 2;

    const long descriptors = RaiseDescriptorLimit();
    if (descriptors < clients + kDescriptorsBesides) {
        std::printf(
            "room_load: %d rooms are %d connections, and this process and the server each need a "
            "descriptor per connection and %ld more; the limit is %ld (ulimit -Hn). One process "
            "cannot hold this load: use --rooms %ld at most, raise the limit, or spread the load "
            "over several machines.\n",
            rooms, clients, kDescriptorsBesides, descriptors,
            std::max(0L, (descriptors - kDescriptorsBesides) / 2));
        return 2;
    }
    std::atomic<bool> never{false};
    PrintRoundTrips("bare TCP round trip on loopback", Milliseconds(BareRoundTrips(20000, {}, never)));

    std::optional<tallyra::test::TestCertificate> certificate;
    std::optional<asio::ssl::context> clientTls;
    if (tls) {
        certificate.emplace("room_load", "IP:127.0.0.1");
        clientTls.emplace(ClientTls(certificate->Certificate()));
    }
    asio::ssl::context* tlsContext = clientTls ? &*clientTls : nullptr;
    auto loadCores = port ? std::nullopt : PinServerCores(serverCores);
    // Every client comes from 127.0.0.1: the per-address bounds of the server started here are lifted.
    std::vector<std::string> serverArgs = {"--room-max-connections-per-address",
                                           "1000000",
                                           "--room-creates-per-address",
                                           "1000000000",
                                           "--room-max-connections",
                                           std::to_string(clients + kArrivals + 16)};
    if (tls) {
        auto tlsArgs = certificate->ServerArgs();
        serverArgs.insert(serverArgs.end(), tlsArgs.begin(), tlsArgs.end());
    }
    if (port) {
        std::printf(
            "note: the server on port %d must allow %d connections and %d rooms a minute from one "
            "address (--room-max-connections-per-address, --room-creates-per-address)\n",
            port, clients + 1, rooms + kArrivals);
    }
    auto server = port ? ServerUnderTest::Running(port) : ServerUnderTest::Start(binary, serverArgs);
    if (loadCores) {
        sched_setaffinity(0, sizeof *loadCores, &*loadCores);
    }
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"),
                                     static_cast<unsigned short>(server.RoomPort()));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::printf("wire: %s\n", tls ? "TLS" : "plain TCP");

    double arrivalCpu = server.Measurable() ? server.RoomThreadCpuSeconds() : 0;
    Arrivals arrivals = TimeArrivals(endpoint, plan.gameVersion, kArrivals, tlsContext);
    arrivalCpu = server.Measurable() ? server.RoomThreadCpuSeconds() - arrivalCpu : 0;
    PrintRoundTrips("one arrival at a time (connect, hello, welcome)", arrivals.welcomes);
    if (tls) {
        PrintRoundTrips("  of which the TLS handshake", arrivals.handshakes);
    }
    if (server.Measurable() && !arrivals.welcomes.empty()) {
        std::printf("  room thread: %.3f CPU ms per arrival (and its leave)\n",
                    arrivalCpu * 1000 / static_cast<double>(arrivals.welcomes.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long baseMemory = server.Measurable() ? server.ResidentBytes() : 0;

    Progress progress;
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < threads; ++i) {
        workers.push_back(std::make_unique<Worker>());
        workers.back()->roundTrips.reserve(static_cast<std::size_t>(clients * plan.questions / threads + 16));
        Worker* worker = workers.back().get();
        worker->thread = std::thread([worker] { worker->io.run(); });
    }
    std::vector<std::shared_ptr<LoadClient>> fleet;
    for (int i = 0; i < clients; ++i) {
        Worker& worker = *workers[static_cast<std::size_t>(i % threads)];
        fleet.push_back(std::make_shared<LoadClient>(worker.io, plan, progress, worker.roundTrips, i,
                                                     tlsContext, &worker.handshakes));
    }
    auto onClient = [&](int i, auto step) {
        auto& client = fleet[static_cast<std::size_t>(i)];
        asio::post(workers[static_cast<std::size_t>(i % threads)]->io, [client, step] { step(*client); });
    };

    bool ok = true;
    double connectCpu = server.Measurable() ? server.RoomThreadCpuSeconds() : 0;
    auto start = Clock::now();
    for (int first = 0; first < clients && ok; first += batch) {
        int last = std::min(clients, first + batch);
        for (int i = first; i < last; ++i) {
            onClient(i, [endpoint](LoadClient& c) { c.Connect(endpoint); });
        }
        ok = WaitFor([&] { return progress.welcomed + progress.failed >= last; }, std::chrono::seconds(60),
                     "welcomes");
    }
    std::printf("connected %d clients in %.2f s (%d failed)\n", progress.welcomed.load(),
                std::chrono::duration<double>(Clock::now() - start).count(), progress.failed.load());
    if (server.Measurable()) {
        connectCpu = server.RoomThreadCpuSeconds() - connectCpu;
        std::printf("  room thread: %.3f CPU ms per connection\n",
                    connectCpu * 1000 / std::max(1, progress.welcomed.load()));
    }
    if (tls) {
        // Each client noted its handshake before its welcome was counted, and no more come.
        std::vector<double> handshakes;
        for (auto& worker : workers) {
            handshakes.insert(handshakes.end(), worker->handshakes.begin(), worker->handshakes.end());
        }
        PrintRoundTrips(("  TLS handshakes, " + std::to_string(batch) + " clients at a time").c_str(),
                        handshakes);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    long idleMemory = server.Measurable() ? server.ResidentBytes() : 0;
    if (server.Measurable()) {
        std::printf(
            "server memory: %.1f MiB before, %.1f MiB with %d idle connections: %.0f bytes per connection\n",
            baseMemory / 1048576.0, idleMemory / 1048576.0, progress.welcomed.load(),
            static_cast<double>(idleMemory - baseMemory) / std::max(1, progress.welcomed.load()));
    }

    start = Clock::now();
    for (int i = 0; i < clients && ok; ++i) {
        std::string name = "Duel" + std::to_string(i / 2);
        onClient(i, [name](LoadClient& c) { c.Match(name); });
    }
    ok = ok && WaitFor([&] { return progress.paired >= clients; }, std::chrono::seconds(120), "pairs");
    std::printf("matched %d rooms in %.2f s\n", progress.paired.load() / 2,
                std::chrono::duration<double>(Clock::now() - start).count());
    if (server.Measurable()) {
        long roomMemory = server.ResidentBytes();
        std::printf("server memory with %d rooms: %.1f MiB (%.0f bytes per room beyond its connections)\n",
                    rooms, roomMemory / 1048576.0, static_cast<double>(roomMemory - idleMemory) / rooms);
    }

    double cpuBefore = server.Measurable() ? server.RoomThreadCpuSeconds() : 0;
    double clientCpuBefore = OwnCpuSeconds();
    long pingsBefore = progress.pings;
    long pongsBefore = progress.pongs;
    std::atomic<bool> stopControl{false};
    std::vector<RoundTrip> control;
    std::thread controlThread(
        [&] { control = BareRoundTrips(1 << 30, std::chrono::microseconds(2000), stopControl); });
    std::vector<RoundTrip> probe;
    std::thread probeThread(
        [&] { probe = ProbeRoundTrips(endpoint, plan.gameVersion, kProbePause, stopControl, tlsContext); });
    start = Clock::now();
    for (int i = 0; i < clients && ok; ++i) {
        onClient(i, [](LoadClient& c) { c.Play(); });
    }
    auto playLimit = std::chrono::seconds(60 + plan.questions * questionMs * 3 / 1000);
    ok = ok && WaitFor([&] { return progress.finished >= clients; },
                       std::chrono::duration_cast<std::chrono::seconds>(playLimit), "duels");
    double played = std::chrono::duration<double>(Clock::now() - start).count();
    double cpu = server.Measurable() ? server.RoomThreadCpuSeconds() - cpuBefore : 0;
    double clientCpu = OwnCpuSeconds() - clientCpuBefore;
    double pings = static_cast<double>(progress.pings - pingsBefore);
    double pongs = static_cast<double>(progress.pongs - pongsBefore);
    if (server.Measurable()) {
        // The duels are over but their rooms still hold what they buffered for late arrivals.
        long playMemory = server.ResidentBytes();
        std::printf("server memory after the duels: %.1f MiB (%.0f bytes per connection beyond idle)\n",
                    playMemory / 1048576.0,
                    static_cast<double>(playMemory - idleMemory) / std::max(1, progress.welcomed.load()));
    }
    stopControl = true;
    controlThread.join();
    probeThread.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    start = Clock::now();
    for (int i = 0; i < clients; ++i) {
        onClient(i, [](LoadClient& c) { c.Leave(); });
    }
    WaitFor([&] { return progress.left + progress.failed >= clients; }, std::chrono::seconds(60), "leaves");
    std::printf("left in %.2f s\n", std::chrono::duration<double>(Clock::now() - start).count());
    for (auto& worker : workers) {
        worker->guard.reset();
        asio::post(worker->io, [&io = worker->io] { io.stop(); });
        worker->thread.join();
    }

    std::vector<double> roundTrips;
    std::vector<RoundTrip> all;
    for (auto& worker : workers) {
        all.insert(all.end(), worker->roundTrips.begin(), worker->roundTrips.end());
    }
    for (const auto& trip : all) {
        roundTrips.push_back(trip.milliseconds);
    }
    // Each answer: the call to all via the server, the picture call to the other, and a score from each;
    // beside them the pings of quiet connections, and the server's answers to those it had left quiet.
    double messages = static_cast<double>(roundTrips.size()) * 4;
    std::printf(
        "played %d rooms x %d questions in %.2f s: about %.0f calls and %.0f pings a second into the "
        "server, %.0f pongs a second out\n",
        rooms, plan.questions, played, messages / played, pings / played, pongs / played);
    PrintRoundTrips("relayed call round trip (all via server) while every room plays", roundTrips);
    PrintRoundTrips("probe: relayed call round trip from a device of its own meanwhile", Milliseconds(probe));
    PrintRoundTrips("control: bare TCP round trip on loopback meanwhile", Milliseconds(control));
    if (timeline) {
        // The same round trips by the second they were sent in, to tell steady cost from passing stalls.
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.sent < b.sent; });
        auto first = all.empty() ? Clock::now() : all.front().sent;
        std::map<int, std::vector<double>> bySecond;
        for (const auto& trip : all) {
            bySecond[static_cast<int>(std::chrono::duration<double>(trip.sent - first).count())].push_back(
                trip.milliseconds);
        }
        std::map<int, std::vector<double>> controlBySecond;
        for (const auto& trip : control) {
            controlBySecond[static_cast<int>(std::chrono::duration<double>(trip.sent - first).count())]
                .push_back(trip.milliseconds);
        }
        for (auto& [second, samples] : bySecond) {
            PrintRoundTrips(("  second " + std::to_string(second)).c_str(), samples);
            PrintRoundTrips(("  second " + std::to_string(second) + " control").c_str(),
                            controlBySecond[second]);
        }
    }
    if (server.Measurable()) {
        std::printf("room thread: %.2f CPU seconds while playing (%.0f%% of one core); server threads: %d\n",
                    cpu, 100.0 * cpu / played, server.ThreadCount());
    }
    std::printf("clients: %.2f CPU seconds on %d threads while playing\n", clientCpu, threads);
    std::printf("client timers: the latest ran %.1f ms late, %ld ran over 5 ms late\n",
                static_cast<double>(progress.latestTimerMicros) / 1000.0, progress.lateTimers.load());
    std::printf("failed %d, refused %d\n", progress.failed.load(), progress.refused.load());
    return ok && progress.failed == 0 ? 0 : 1;
}
