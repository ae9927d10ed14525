// duel_soak: online duels on a bad network, on 127.0.0.1 only, bounded in duels and time.
//
//   duel_soak [--duels 200] [--parallel 12] [--stall-max-seconds 3] [--cut-percent 2]
//             [--refuse-max-seconds 12] [--seed N] [--server-cores 2] [--keep DIR]
//
// Each duel is two game programs (headless, paced to the wall clock) playing a script from the main menu's
// online button to the results screen against a tallyra-server, each device's room link through a proxy of
// its own. During the quiz the proxies hold the server's bytes to a device (or both directions) for 0 to
// --stall-max-seconds at random moments, and --cut-percent of the devices have their link cut once and new
// connections refused for a random time under 15 s, so that they must take their seat back. Every duel is
// then checked: both devices reached the results, showed the same questions in the same places, and each
// shows for its opponent the score the opponent shows for itself. Prints the disagreements by kind, the cut
// devices' rejoin times (from the cut to the game's "took back the seat" log line), and the wall time.
//
// Duels run --parallel at a time, each slot against a server of its own, so that the lobby pairs exactly the
// two devices of a duel (it joins any open room); the servers share --server-cores cores, the games the rest.
#include <sched.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/GameProcess.h"
#include "support/ServerProcess.h"
#include "support/TcpProxy.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using tallyra::test::DuelScript;
using tallyra::test::GameProcess;
using tallyra::test::ServerProcess;
using tallyra::test::TcpProxy;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// A duel's questions (the quiz's tuning); the soak checks that both devices reached the last.
constexpr std::size_t kQuestions = 25;
// Answers a device presses, more than the questions: presses while the question is closed or the duel held
// do nothing, and a question nobody answers closes on its countdown.
constexpr int kPresses = 45;
// The quiz starts on both devices by then, and a whole duel ends by the second bound, or it is stopped.
constexpr Seconds kStartBound{120};
constexpr Seconds kDuelBound{300};
// Faults fall in this part of the quiz, after its start on both devices: about its length on a good link.
constexpr double kFaultWindowSeconds = 55;

struct Plan {
    int duels = 200;
    int parallel = 12;
    double stallMaxSeconds = 3;
    double cutPercent = 2;
    double refuseMaxSeconds = 12;
    unsigned seed = 1;
    int serverCores = 2;
    std::string keep;
};

// What happens to one device's link, in seconds from the quiz's start on both devices.
struct Stall {
    double at = 0;
    double length = 0;
    bool both = false;  // both directions, else only the server's bytes to the device
};
struct DeviceFaults {
    std::vector<Stall> stalls;
    std::optional<double> cutAt;
    double refuseFor = 0;
};

DeviceFaults DrawFaults(std::mt19937_64& random, const Plan& plan) {
    DeviceFaults faults;
    std::uniform_real_distribution<double> unit(0, 1);
    // 0 to 3 stalls, one after the other, none overlapping.
    const int stalls = std::uniform_int_distribution<int>(0, 3)(random);
    double from = 0;
    for (int i = 0; i < stalls; ++i) {
        Stall stall;
        stall.at = from + unit(random) * (kFaultWindowSeconds / stalls);
        stall.length = unit(random) * plan.stallMaxSeconds;
        stall.both = unit(random) < 0.5;
        faults.stalls.push_back(stall);
        from = std::max(from + kFaultWindowSeconds / stalls, stall.at + stall.length + 0.1);
    }
    if (unit(random) * 100 < plan.cutPercent) {
        faults.cutAt = 2 + unit(random) * (kFaultWindowSeconds - 4);
        faults.refuseFor = unit(random) * std::min(plan.refuseMaxSeconds, 14.9);
    }
    return faults;
}

// The log line of the duel's start on a device.
const std::string kDuelStarted = "During quiz with Multiplayer player count == 2";

// The questions a device showed in the duel, by place in the quiz ("Question N: text" log lines after the
// duel's start: before it the canvas is hidden and each device is on its own order); a place shown again
// (after a rejoin) counts once when its text is the same.
std::vector<std::string> ShownQuestions(const std::string& log) {
    std::vector<std::string> shown;
    std::istringstream lines(log);
    std::string line;
    const std::string mark = "[info] Question ";
    bool started = false;
    while (std::getline(lines, line)) {
        started = started || line.find(kDuelStarted) != std::string::npos;
        if (started && line.rfind(mark, 0) == 0) {
            std::string entry = line.substr(mark.size());
            if (shown.empty() || shown.back() != entry) {
                shown.push_back(std::move(entry));
            }
        }
    }
    return shown;
}

struct Device {
    std::string name;
    DeviceFaults faults;
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<GameProcess> game;
    std::size_t logRead = 0;
    std::optional<Clock::time_point> cutAt;
    std::optional<double> rejoinSeconds;
};

// What one duel came to.
struct Outcome {
    std::vector<std::string> faults;  // kinds of disagreement, empty when the two devices agree
    int cuts = 0;
    std::vector<double> rejoins;  // seconds
    std::string folder;
};

bool LogHas(const GameProcess& game, const std::string& text) {
    return game.Log().find(text) != std::string::npos;
}

// Looks for the seat taken back after the cut in what the device logged since the last look.
void WatchRejoin(Device& device) {
    if (!device.cutAt || device.rejoinSeconds) {
        return;
    }
    const std::string log = device.game->Log();
    const auto found = log.find("took back the seat", device.logRead);
    if (found != std::string::npos) {
        device.rejoinSeconds = Seconds(Clock::now() - *device.cutAt).count();
    }
    device.logRead = std::max(device.logRead, log.size() > 64 ? log.size() - 64 : 0);
}

Outcome PlayDuel(int index, const Plan& plan, const ServerProcess& server, const fs::path& root) {
    std::mt19937_64 random(plan.seed * 1000003ULL + static_cast<unsigned>(index));
    std::uniform_real_distribution<double> pace(1.0, 2.0);
    const fs::path folder = root / ("duel-" + std::to_string(index));
    Device devices[2];
    devices[0].name = "Ada";
    devices[1].name = "Bo";
    for (int d = 0; d < 2; ++d) {
        devices[d].faults = DrawFaults(random, plan);
        devices[d].proxy = std::make_unique<TcpProxy>(server.Host(), server.RoomPort());
    }
    const double paces[2] = {pace(random), pace(random)};
    // The first creates the room, the second finds it listed.
    for (int d = 0; d < 2; ++d) {
        if (d == 1) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        devices[d].game =
            std::make_unique<GameProcess>(TALLYRA_GAME_BINARY, folder / devices[d].name,
                                          DuelScript(devices[d].name, d + 1, paces[d], kPresses, 200), server,
                                          devices[d].proxy->Host(), devices[d].proxy->Port());
    }

    const auto startBound = Clock::now() + std::chrono::duration_cast<Clock::duration>(kStartBound);
    while (Clock::now() < startBound &&
           !(LogHas(*devices[0].game, kDuelStarted) && LogHas(*devices[1].game, kDuelStarted))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const auto quizStart = Clock::now();

    // The faults in time order: each an action on a proxy at its moment.
    struct Event {
        double at;
        int device;
        int kind;  // 0 stall, 1 resume, 2 cut, 3 let connections in again
        bool both;
    };
    std::vector<Event> events;
    for (int d = 0; d < 2; ++d) {
        for (const Stall& stall : devices[d].faults.stalls) {
            events.push_back({stall.at, d, 0, stall.both});
            events.push_back({stall.at + stall.length, d, 1, stall.both});
        }
        if (devices[d].faults.cutAt) {
            events.push_back({*devices[d].faults.cutAt, d, 2, false});
            events.push_back({*devices[d].faults.cutAt + devices[d].faults.refuseFor, d, 3, false});
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });

    Outcome outcome;
    outcome.folder = folder.string();
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(kDuelBound);
    std::size_t next = 0;
    std::optional<int> exits[2];
    while (Clock::now() < deadline && !(exits[0] && exits[1])) {
        const double now = Seconds(Clock::now() - quizStart).count();
        for (; next < events.size() && events[next].at <= now; ++next) {
            const Event& event = events[next];
            Device& device = devices[event.device];
            TcpProxy& proxy = *device.proxy;
            switch (event.kind) {
                case 0:
                    proxy.Stall(TcpProxy::Direction::ToClient);
                    if (event.both) {
                        proxy.Stall(TcpProxy::Direction::ToServer);
                    }
                    break;
                case 1:
                    proxy.Resume(TcpProxy::Direction::ToClient);
                    proxy.Resume(TcpProxy::Direction::ToServer);
                    break;
                case 2:
                    // Only a device still before its last question is cut: past it there is no seat to take
                    // back in time to matter.
                    if (!exits[event.device] &&
                        device.game->Log().find("] Question " + std::to_string(kQuestions) + ":") ==
                            std::string::npos) {
                        device.logRead = device.game->Log().size();
                        proxy.Refuse(true);
                        proxy.Cut();
                        device.cutAt = Clock::now();
                        ++outcome.cuts;
                    }
                    break;
                case 3:
                    proxy.Refuse(false);
                    break;
            }
        }
        for (int d = 0; d < 2; ++d) {
            WatchRejoin(devices[d]);
            if (!exits[d]) {
                exits[d] = devices[d].game->Ended();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int d = 0; d < 2; ++d) {
        devices[d].proxy->Refuse(false);
        devices[d].proxy->Resume(TcpProxy::Direction::ToClient);
        devices[d].proxy->Resume(TcpProxy::Direction::ToServer);
        if (!exits[d]) {
            devices[d].game->Wait(Clock::now());  // stops it
        }
    }

    GameProcess& ada = *devices[0].game;
    GameProcess& bo = *devices[1].game;
    if (!LogHas(ada, kDuelStarted) || !LogHas(bo, kDuelStarted)) {
        outcome.faults.push_back("no duel (the two devices did not meet)");
    }
    if (exits[0] != 0 || exits[1] != 0 || ada.Printed("ScoreTextPlayer1").empty() ||
        bo.Printed("ScoreTextPlayer1").empty()) {
        outcome.faults.push_back("not both at the results");
    }
    // By place: a place both showed with other texts, or a place one device went past without showing it.
    std::map<std::string, std::string> places[2];
    for (int d = 0; d < 2; ++d) {
        for (const std::string& entry : ShownQuestions(devices[d].game->Log())) {
            const auto colon = entry.find(':');
            places[d][entry.substr(0, colon)] = entry.substr(colon + 1);
        }
    }
    bool otherText = false;
    bool skipped = false;
    for (const auto& [place, text] : places[0]) {
        const auto other = places[1].find(place);
        skipped = skipped || other == places[1].end();
        otherText = otherText || (other != places[1].end() && other->second != text);
    }
    skipped = skipped || places[1].size() != places[0].size();
    if (otherText) {
        outcome.faults.push_back("different questions at the same place");
    }
    if (skipped) {
        outcome.faults.push_back("a question one device went past without showing it");
    }
    if (places[0].count(std::to_string(kQuestions)) == 0 ||
        places[1].count(std::to_string(kQuestions)) == 0) {
        outcome.faults.push_back("the last question not shown");
    }
    if (ada.Printed("ScoreTextPlayer1") != bo.Printed("ScoreTextPlayer2") ||
        bo.Printed("ScoreTextPlayer1") != ada.Printed("ScoreTextPlayer2")) {
        outcome.faults.push_back("different scores");
    }
    for (const Device& device : devices) {
        if (device.cutAt && !device.rejoinSeconds) {
            outcome.faults.push_back("a cut device that did not take its seat back");
        }
        if (device.rejoinSeconds) {
            outcome.rejoins.push_back(*device.rejoinSeconds);
        }
    }
    return outcome;
}

double Percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

// Puts the calling thread, and so the servers it starts next, on the first `serverCores` cores this process
// may use, and returns the rest for the games; empty when there are too few cores to split.
std::optional<cpu_set_t> PinServerCores(int serverCores) {
    cpu_set_t allowed;
    if (serverCores <= 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        CPU_COUNT(&allowed) < serverCores + 2) {
        return std::nullopt;
    }
    cpu_set_t servers;
    cpu_set_t games;
    CPU_ZERO(&servers);
    CPU_ZERO(&games);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, taken++ < serverCores ? &servers : &games);
        }
    }
    if (sched_setaffinity(0, sizeof servers, &servers) != 0) {
        return std::nullopt;
    }
    std::printf("cores: the servers on %d, the games on %d\n", serverCores, CPU_COUNT(&games));
    return games;
}

}  // namespace

int main(int argc, char** argv) {
    Plan plan;
    CLI::App app{"duel_soak: online duels played to the results through a stalling, cutting link"};
    app.add_option("--duels", plan.duels, "duels to play")->check(CLI::Range(1, 100000));
    app.add_option("--parallel", plan.parallel, "duels at a time, each against a server of its own")
        ->check(CLI::Range(1, 64));
    app.add_option("--stall-max-seconds", plan.stallMaxSeconds, "longest stall of a link")
        ->check(CLI::Range(0.0, 30.0));
    app.add_option("--cut-percent", plan.cutPercent, "devices whose link is cut once")
        ->check(CLI::Range(0.0, 100.0));
    app.add_option("--refuse-max-seconds", plan.refuseMaxSeconds,
                   "longest time new connections are refused after a cut (under 15)")
        ->check(CLI::Range(0.0, 14.9));
    app.add_option("--seed", plan.seed, "seed of the faults and paces");
    app.add_option("--server-cores", plan.serverCores, "cores of the servers (0: no pinning)")
        ->check(CLI::Range(0, 64));
    app.add_option("--keep", plan.keep, "folder to copy the files of every duel that disagrees into");
    CLI11_PARSE(app, argc, argv);

    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    const int slots = std::min(plan.parallel, plan.duels);
    std::printf(
        "duels: %d, %d at a time; stalls up to %.1f s; %.1f%% of devices cut, refused up to %.1f s; "
        "seed %u\n",
        plan.duels, slots, plan.stallMaxSeconds, plan.cutPercent, plan.refuseMaxSeconds, plan.seed);
    const auto gameCores = PinServerCores(plan.serverCores);
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (int i = 0; i < slots; ++i) {
        servers.push_back(std::make_unique<ServerProcess>());
    }
    if (gameCores) {
        sched_setaffinity(0, sizeof *gameCores, &*gameCores);
    }
    std::fflush(stdout);

    tallyra::test::TempDir root;
    std::atomic<int> nextDuel{0};
    std::mutex mutex;
    std::vector<Outcome> outcomes;
    const auto began = Clock::now();
    std::vector<std::thread> threads;
    for (int slot = 0; slot < slots; ++slot) {
        threads.emplace_back([&, slot] {
            for (int index = nextDuel++; index < plan.duels; index = nextDuel++) {
                Outcome outcome =
                    PlayDuel(index, plan, *servers[static_cast<std::size_t>(slot)], root.Path());
                std::lock_guard lock(mutex);
                if (!outcome.faults.empty() && !plan.keep.empty()) {
                    std::error_code ignored;
                    fs::create_directories(plan.keep, ignored);
                    fs::copy(outcome.folder, fs::path(plan.keep) / fs::path(outcome.folder).filename(),
                             fs::copy_options::recursive | fs::copy_options::overwrite_existing, ignored);
                }
                std::error_code ignored;
                fs::remove_all(outcome.folder, ignored);
                std::string faults;
                for (const auto& fault : outcome.faults) {
                    if (!faults.empty()) {
                        faults += "; ";
                    }
                    faults += fault;
                }
                std::printf("duel %d: %s%s\n", index, faults.empty() ? "agree" : faults.c_str(),
                            outcome.cuts > 0 ? " (cut)" : "");
                std::fflush(stdout);
                outcomes.push_back(std::move(outcome));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const double wall = Seconds(Clock::now() - began).count();

    std::map<std::string, int> kinds;
    int disagreeing = 0;
    int cuts = 0;
    std::vector<double> rejoins;
    for (const Outcome& outcome : outcomes) {
        disagreeing += outcome.faults.empty() ? 0 : 1;
        for (const auto& fault : outcome.faults) {
            ++kinds[fault];
        }
        cuts += outcome.cuts;
        rejoins.insert(rejoins.end(), outcome.rejoins.begin(), outcome.rejoins.end());
    }
    std::sort(rejoins.begin(), rejoins.end());
    std::printf("\nduels played: %zu\n", outcomes.size());
    std::printf("disagreements: %d\n", disagreeing);
    for (const auto& [kind, count] : kinds) {
        std::printf("  %s: %d\n", kind.c_str(), count);
    }
    std::printf("cuts: %d, rejoins: %zu\n", cuts, rejoins.size());
    std::printf("rejoin time (cut to seat taken back): p50 %.2f s, p99 %.2f s, max %.2f s\n",
                Percentile(rejoins, 0.5), Percentile(rejoins, 0.99), rejoins.empty() ? 0.0 : rejoins.back());
    std::printf("wall time: %.0f s\n", wall);
    return disagreeing == 0 ? 0 : 1;
}
