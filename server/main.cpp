// tallyra-server: the HTTP backend (social network, game backend, hosted database, analytics) and the room
// service, on one SQLite store in the data folder, or on a PostgreSQL database that several server
// processes share (--store postgresql://...).
//
//   tallyra-server [--data DIR | --store postgresql://HOST:PORT/NAME [--redis redis://HOST:PORT]]
//                  [--redis-password-file FILE] [--host 127.0.0.1] [--http-port 8750]
//                  [--room-port 8751] [--room-timeout 10] [--tls-cert FILE --tls-key FILE]
//                  [--insecure-public] [room and HTTP bounds, see docs/API.md]
//   tallyra-server --room-only [--redis redis://HOST:PORT [--redis-password-file FILE]
//                  --advertise HOST:PORT] [--room-port 8751] [...]
//   tallyra-server --http-only [--store URL --redis redis://HOST:PORT [--redis-password-file FILE]]
//                  [--http-port 8750] [...]
//   tallyra-server [--data DIR | --store URL] friends add A B
//   tallyra-server [--data DIR | --store URL] reports
//
// With --tls-cert and --tls-key the HTTP service is HTTPS and the room service speaks TLS around the same
// frames. Without them both are plain text, which is only served on a loopback address unless
// --insecure-public says so.
#include <signal.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <asio/ip/address.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "server/HttpBackend.h"
#include "server/HttpError.h"
#include "server/PrivateFiles.h"
#include "server/RedisClient.h"
#include "server/Secrets.h"
#include "server/Storage.h"
#include "server/TlsContext.h"
#include "server/TlsFiles.h"
#include "server/room/RoomService.h"

namespace {

// XDG_DATA_HOME when set and not empty, else .local/share under HOME. With XDG_DATA_HOME at
// /srv/data the result is /srv/data/tallyra/server; with neither variable set it is
// ./.local/share/tallyra/server, relative to the folder the server was started in.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "tallyra" / "server";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".local" / "share" / "tallyra" / "server";
}

// Whether only this machine can reach `host`: 127.0.0.0/8, ::1 or the name localhost.
bool IsLoopback(const std::string& host) {
    // make_address reads numeric addresses only, so the one name accepted is compared here.
    if (host == "localhost") {
        return true;
    }
    std::error_code error;
    auto address = asio::ip::make_address(host, error);
    return !error && address.is_loopback();
}

// Why the server may not start with these TLS settings on this host, or empty.
std::string TlsRefusal(const server::TlsFiles& tls, const std::string& host, bool insecurePublic) {
    // True when just one of the two is given. Past this point both are set or both are empty,
    // which is why Enabled may look at the certificate alone.
    if (tls.certificate.empty() != tls.key.empty()) {
        return "--tls-cert and --tls-key go together";
    }
    // The files are loaded once for the check, so bad ones stop the start before the store is
    // opened or a port bound.
    if (tls.Enabled()) {
        return server::TlsFilesProblem(tls);
    }
    if (!insecurePublic && !IsLoopback(host)) {
        return "refusing to serve plain text on " + host +
               ", which is not a loopback address: give --tls-cert and --tls-key, or --insecure-public";
    }
    return {};
}

// One block a question: "SET row ROW: N reports", then a line a report, oldest first within the question.
void PrintReports(const std::vector<server::QuestionReportService::Question>& questions) {
    if (questions.empty()) {
        std::cout << "no question reports\n";
    }
    for (const auto& question : questions) {
        const auto count = question.reports.size();
        std::cout << question.setKey << " row " << question.rowId << ": " << count
                  << (count == 1 ? " report" : " reports") << "\n";
        for (const auto& report : question.reports) {
            std::cout << "  " << report.reason;
            if (!report.note.empty()) {
                std::cout << ": " << report.note;
            }
            std::cout << "\n";
        }
    }
}

// A service and the port asked for, where 0 lets the system choose. Holding the base class lets
// main start and stop the HTTP backend and the room service in one loop.
struct Listener {
    std::unique_ptr<server::Service> service;
    int port;
};

}  // namespace

// Parses the options, checks how they combine, then either runs one store command or serves until
// SIGINT or SIGTERM. The checks come before the store is opened and before a port is bound, so a
// refused combination touches neither. The exit code is 0 after a finished command or a signalled
// stop, 2 for options that contradict each other or cannot be read, and 1 for a refused TLS setup
// or a store or listener that fails to open; CLI11 supplies its own codes for parse errors.
int main(int argc, char** argv) {
    // Logs go to stderr, which keeps stdout for the command results and the listening line.
    spdlog::set_default_logger(spdlog::stderr_color_mt("tallyra-server"));

    CLI::App app{"tallyra-server: accounts, leaderboards, hosted database, analytics and rooms"};
    std::filesystem::path dataDir = DefaultDataDir();
    std::string host = "127.0.0.1";
    int httpPort = 8750;
    int roomPort = 8751;
    // Most options below write straight into this structure, so whatever the command line leaves
    // out keeps the default set there.
    server::HttpBackend::Options httpOptions;
    std::string store;
    app.add_option("--data", dataDir, "data folder (the SQLite store lives here unless --store is given)");
    app.add_option("--store", store,
                   "a PostgreSQL database to keep the store in, shared by every server process given it "
                   "(postgresql://HOST:PORT/NAME; keep a password in ~/.pgpass or PGPASSFILE, not here)")
        ->type_name("URL");
    std::string redis;
    app.add_option(
           "--redis", redis,
           "a Redis server (redis://HOST:PORT[/DB]) that the processes of a fleet share: the HTTP service "
           "keeps the leaderboards there, the room service the lobby it shares with the other room processes")
        ->type_name("URL");
    std::filesystem::path redisPasswordFile;
    app.add_option(
           "--redis-password-file", redisPasswordFile,
           "a file whose first line is the password of --redis (its requirepass), read once at start; "
           "only the server's user may read it")
        ->type_name("FILE");
    app.add_option("--host", host, "address to listen on");
    app.add_option("--http-port", httpPort, "HTTP port; 0 picks a free one")->check(CLI::Range(0, 65535));
    app.add_option("--room-port", roomPort, "room service port; 0 picks a free one")
        ->check(CLI::Range(0, 65535));
    app.add_option("--threads", httpOptions.http.workers, "HTTP requests handled at once (worker threads)")
        ->check(CLI::Range(1, 256));
    app.add_option("--token-lifetime", httpOptions.social.tokenLifetimeSeconds,
                   "social access token lifetime, seconds")
        ->check(CLI::Range(1LL, 10LL * 365 * 24 * 3600));
    app.add_option("--ticket-lifetime", httpOptions.backend.ticketLifetimeSeconds,
                   "backend session ticket lifetime, seconds")
        ->check(CLI::Range(1LL, 365LL * 24 * 3600));

    // Limits and quotas (see docs/API.md).
    auto& social = httpOptions.social;
    // Bound as a plain int, starting from the default, and written back to social.window once
    // parsing is done.
    int windowSeconds = static_cast<int>(social.window.count());
    app.add_option("--login-failures-per-account", social.failuresPerAccount,
                   "failed logins per account per window")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--login-failures-per-address", social.failuresPerAddress,
                   "failed logins per address per window")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--logins-per-account", social.loginsPerAccount,
                   "successful logins per account per window")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--logins-per-address", social.loginsPerAddress,
                   "successful logins per address per window")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--sign-ups-per-address", social.signUpsPerAddress,
                   "sign-up attempts per address per window")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--limit-window", windowSeconds, "seconds of the login and sign-up limits' window")
        ->check(CLI::Range(1, 7 * 24 * 3600));
    app.add_option("--tokens-per-user", social.tokensPerUser,
                   "live access tokens a user keeps (the oldest are revoked)")
        ->check(CLI::Range(1, 10'000));
    app.add_option("--shares-per-day", social.sharesPerUserPerDay, "shares a user may post a day")
        ->check(CLI::Range(1, 1'000'000));
    server::Secrets::PoolSize hashing;
    app.add_option("--hash-threads", hashing.running, "passwords hashed at once")->check(CLI::Range(1, 256));
    app.add_option("--hash-queue", hashing.waiting,
                   "logins waiting for a hashing turn before more answer 503")
        ->check(CLI::Range(0, 10'000));
    auto& backend = httpOptions.backend;
    // Neither bound has a range check of its own; the pair is compared after parsing, when both
    // values are known.
    app.add_option("--lowest-score", backend.values.lowest,
                   "lowest statistic value accepted (one quiz's worst)");
    app.add_option("--highest-score", backend.values.highest,
                   "highest statistic value accepted (one quiz's best)");
    app.add_option("--statistic-names-per-title", backend.statisticNamesPerTitle,
                   "distinct statistic names a title holds")
        ->check(CLI::Range(1, 1'000'000));
    // 1LL << 40 is 1 TiB; the shift needs the 64-bit literal, since a 32-bit int is too narrow for
    // it.
    app.add_option("--database-bytes-per-user", httpOptions.database.bytesPerUser,
                   "bytes of hosted-database records a user keeps")
        ->check(CLI::Range(1LL, 1LL << 40));
    auto& analytics = httpOptions.analytics;
    app.add_option("--analytics-events-per-installation", analytics.eventsPerInstallationPerDay,
                   "analytics events an installation may send a day")
        ->check(CLI::Range(1, 100'000'000));
    app.add_option("--analytics-events-per-address", analytics.eventsPerAddressPerDay,
                   "analytics events an address may send a day")
        ->check(CLI::Range(1, 100'000'000));
    auto& reports = httpOptions.reports;
    app.add_option("--reports-per-installation", reports.reportsPerInstallationPerDay,
                   "question reports an installation may send a day")
        ->check(CLI::Range(1, 100'000'000));
    app.add_option("--reports-per-address", reports.reportsPerAddressPerDay,
                   "question reports an address may send a day")
        ->check(CLI::Range(1, 100'000'000));
    // The lower bound matches the resolution of the conversion to milliseconds: 0.001 becomes 1
    // ms, and anything smaller would truncate to 0.
    double storeWait = 5;
    app.add_option("--store-wait", storeWait,
                   "seconds a request waits for a store connection before answering 503")
        ->check(CLI::Range(0.001, 600.0));

    // The HTTP front's bounds, in seconds (fractions allowed) and counts.
    auto& limits = httpOptions.http;
    // The defaults are turned into seconds for the parser and converted back afterwards: a
    // deadline of 1500 ms starts as 1.5 here, and dividing by 1000.0 rather than 1000 keeps the
    // fraction.
    double headerTimeout = limits.headerDeadline.count() / 1000.0;
    double bodyTimeout = limits.bodyDeadline.count() / 1000.0;
    double idleTimeout = limits.keepAliveIdle.count() / 1000.0;
    app.add_option("--http-header-timeout", headerTimeout, "seconds a request's whole header may take")
        ->check(CLI::Range(0.05, 3600.0));
    app.add_option("--http-body-timeout", bodyTimeout, "seconds a request's whole body may take")
        ->check(CLI::Range(0.05, 3600.0));
    app.add_option("--http-idle-timeout", idleTimeout,
                   "seconds a kept-alive connection may wait for its next request")
        ->check(CLI::Range(0.05, 3600.0));
    app.add_option("--http-max-connections", limits.maxConnections, "HTTP connections open at once")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--http-max-connections-per-address", limits.maxConnectionsPerAddress,
                   "HTTP connections open at once from one address")
        ->check(CLI::Range(1, 1'000'000));

    server::room::RoomServiceOptions roomOptions;
    double roomTimeout = 10;
    app.add_option("--room-timeout", roomTimeout,
                   "seconds of silence after which a room client is let go, and a TLS handshake's limit")
        ->check(CLI::Range(0.1, 3600.0));
    app.add_option("--room-max-connections", roomOptions.maxConnections,
                   "room connections open at once; 0 derives it from the descriptor limit")
        ->check(CLI::Range(0, 10'000'000));
    app.add_option("--room-max-connections-per-address", roomOptions.maxConnectionsPerAddress,
                   "room connections open at once from one address")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--room-creates-per-connection", roomOptions.core.roomsPerConnectionMinute,
                   "rooms one room connection may make a minute")
        ->check(CLI::Range(1.0, 1e9));
    app.add_option("--room-creates-per-address", roomOptions.core.roomsPerAddressMinute,
                   "rooms the connections of one address may make a minute")
        ->check(CLI::Range(1.0, 1e9));
    app.add_option("--room-seat-holds-per-address", roomOptions.core.seatHoldsPerAddressMinute,
                   "seats held in other room processes' rooms a minute for the players of one address (a "
                   "fleet)")
        ->check(CLI::Range(1.0, 1e9));
    app.add_option("--room-live-rooms-per-connection", roomOptions.core.roomsPerConnection,
                   "rooms made by one room connection alive at once")
        ->check(CLI::Range(1, 1'000'000));
    app.add_option("--room-max-rooms", roomOptions.core.maxRooms,
                   "rooms this process holds at once; 0 sets no bound beyond the connections'")
        ->check(CLI::Range(0, 100'000'000));
    double roomSeatKept = 15;
    app.add_option(
           "--room-seat-kept", roomSeatKept,
           "seconds a room keeps the seat of a player whose connection broke, for a rejoin; 0 keeps none")
        ->check(CLI::Range(0.0, 3600.0));

    // A fleet of room processes that share one lobby through Redis.
    bool roomOnly = false;
    std::string advertise;
    double fleetExpiry = 3;
    bool httpOnly = false;
    // The pointer is kept so that --http-only can exclude this flag; giving both is a parse error.
    auto* roomOnlyFlag =
        app.add_flag("--room-only", roomOnly,
                     "run the room service alone (no HTTP backend, no store): one room process of a fleet");
    app.add_flag("--http-only", httpOnly,
                 "run the HTTP backend alone (no room service): one HTTP process of several on one store")
        ->excludes(roomOnlyFlag);
    app.add_option("--advertise", advertise,
                   "the address (HOST:PORT) the other room processes send this one's players to; "
                   "the room listener's own by default")
        ->type_name("HOST:PORT");
    app.add_option("--fleet-expiry", fleetExpiry,
                   "seconds after which the rooms of a room process that stopped refreshing leave the lobby")
        ->check(CLI::Range(0.5, 600.0));

    server::TlsFiles tls;
    bool insecurePublic = false;
    app.add_option("--tls-cert", tls.certificate,
                   "certificate chain (PEM): serve HTTPS and the room service over TLS; needs --tls-key")
        ->type_name("FILE");
    app.add_option("--tls-key", tls.key, "private key (PEM) of --tls-cert")->type_name("FILE");
    app.add_flag("--insecure-public", insecurePublic,
                 "serve plain text (no --tls-cert) on an address other than loopback");

    auto* friends = app.add_subcommand("friends", "manage friendships");
    auto* add = friends->add_subcommand("add", "make two users friends (by user id or e-mail)");
    std::string first, second;
    add->add_option("A", first)->required();
    add->add_option("B", second)->required();
    friends->require_subcommand(1);
    auto* listReports =
        app.add_subcommand("reports", "list the players' question reports, most reported first");
    // The macro returns from main itself on a bad command line and on --help, so nothing below
    // runs with half-read options. The bound variables hold the user's values only from here on.
    CLI11_PARSE(app, argc, argv);

    // The cast drops what is below a millisecond: 2.5 s gives 2500 ms, 0.0015 s gives 1 ms.
    auto milliseconds = [](double seconds) {
        return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    };
    social.window = std::chrono::seconds(windowSeconds);
    // Checked here since one option alone can cross the other's default. Equal bounds pass.
    if (backend.values.lowest > backend.values.highest) {
        std::cerr << "tallyra-server: --lowest-score is above --highest-score\n";
        return 2;
    }
    limits.headerDeadline = milliseconds(headerTimeout);
    limits.bodyDeadline = milliseconds(bodyTimeout);
    // Writing a response has no option of its own and shares the body's limit.
    limits.writeDeadline = milliseconds(bodyTimeout);
    limits.keepAliveIdle = milliseconds(idleTimeout);

    // Whatever the server makes is its own user's alone (the store also sets its modes itself).
    umask(0077);

    // The commands open no listener, so the host and TLS rules do not concern them.
    if (!add->parsed() && !listReports->parsed()) {
        if (std::string refusal = TlsRefusal(tls, host, insecurePublic); !refusal.empty()) {
            std::cerr << "tallyra-server: " << refusal << "\n";
            return 1;
        }
        httpOptions.http.tls = tls;
        roomOptions.tls = tls;
    }

    // Caught before the fleet setup, so that the last branch there has one meaning left:
    // --advertise without --redis.
    if (httpOnly && !advertise.empty()) {
        std::cerr << "tallyra-server: --advertise belongs to a room process, and --http-only runs none\n";
        return 2;
    }
    // One address serves the boards and the room fleet alike.
    std::optional<server::RedisClient::Address> redisAddress;
    if (!redis.empty()) {
        std::string problem;
        redisAddress = server::RedisClient::Parse(redis, &problem);
        if (!redisAddress) {
            std::cerr << "tallyra-server: --redis takes redis://HOST[:PORT][/DB]: " << problem << "\n";
            return 2;
        }
    }
    if (!redisPasswordFile.empty()) {
        if (!redisAddress) {
            std::cerr << "tallyra-server: --redis-password-file goes with --redis\n";
            return 2;
        }
        try {
            // The password has to be in place before the address is passed on to the fleet options
            // and the Redis client below.
            redisAddress->password = server::ReadSecretFile(redisPasswordFile, "Redis password file");
        } catch (const std::exception& error) {
            std::cerr << "tallyra-server: --redis-password-file: " << error.what() << "\n";
            return 2;
        }
    }
    // An HTTP-only process joins no fleet; one running both services does, and uses the address
    // for both.
    if (redisAddress && !httpOnly) {
        server::room::RedisFleetOptions fleet;
        fleet.host = redisAddress->host;
        fleet.port = redisAddress->port;
        fleet.database = redisAddress->database;
        fleet.password = redisAddress->password;
        fleet.address = advertise;
        // The two values after this one are derived from it. For the seat hold, a 3 s expiry gives
        // 9 s; 0.5 s would give 1.5 s and is raised to 3 s; 4 s would give 12 s and is cut to 10
        // s.
        fleet.expiry = milliseconds(fleetExpiry);
        // Six refreshes fit in one expiry, so a single late one does not take a live process's
        // rooms out of the lobby. The default 3 s gives one every 500 ms; the shortest, 0.5 s,
        // gives one every 83 ms.
        fleet.refresh = std::max(std::chrono::milliseconds(50), fleet.expiry / 6);
        // Time for a player sent to another process to get there, in step with how soon a process is
        // taken for dead.
        fleet.seatHold =
            std::clamp(fleet.expiry * 3, std::chrono::milliseconds(3'000), std::chrono::milliseconds(10'000));
        roomOptions.fleet = fleet;
    } else if (!advertise.empty()) {
        std::cerr << "tallyra-server: --advertise belongs to a room process of a fleet (--redis)\n";
        return 2;
    }

    // Worker threads inherit this mask, so only sigwait below sees the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The block has to stay ahead of the Redis client, the store and the services: a thread
    // started earlier would leave SIGINT and SIGTERM open, and their default action ends the
    // process without the orderly stop below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed then fails with EPIPE instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    if (redisAddress) {
        httpOptions.backend.redis =
            std::make_shared<server::RedisClient>(*redisAddress, std::chrono::milliseconds(2000));
    }

    // Declared before the listeners and so destroyed after them, because the HTTP backend is built
    // on both.
    std::unique_ptr<server::Storage> storage;
    std::unique_ptr<server::Secrets> secrets;
    // Both commands dereference storage, which stays null in a room process.
    if (roomOnly && (add->parsed() || listReports->parsed())) {
        std::cerr << "tallyra-server: a room process (--room-only) has no store to run commands on\n";
        return 2;
    }
    // A room process keeps nothing: it opens no store.
    try {
        if (!roomOnly) {
            // Open makes all its connections at once, so a store that cannot be reached stops the
            // program here rather than at the first request.
            storage = server::Storage::Open(
                store, dataDir, server::HttpBackend::StoreConnections(httpOptions), milliseconds(storeWait));
            secrets = std::make_unique<server::Secrets>();
            secrets->SetPoolSize(hashing);
        }
    } catch (const std::exception& error) {
        // The folder is named only for the SQLite store. With --store the address is left out, as
        // it may hold a password.
        std::cerr << "tallyra-server: cannot open the store"
                  << (store.empty() ? " in " + dataDir.string() : "") << ": " << error.what() << "\n";
        return 1;
    }

    if (add->parsed()) {
        try {
            // The backend is built but never started, so the command binds no port.
            server::HttpBackend backend(*storage, *secrets, httpOptions);
            backend.Social().AddFriends(first, second);
            std::cout << "friends: " << first << " and " << second << "\n";
            return 0;
        } catch (const server::HttpError& error) {
            std::cerr << "tallyra-server: " << error.Message() << "\n";
            return 1;
        }
    }

    if (listReports->parsed()) {
        try {
            PrintReports(server::QuestionReportService::List(*storage));
            return 0;
        } catch (const std::exception& error) {
            std::cerr << "tallyra-server: cannot read the reports: " << error.what() << "\n";
            return 1;
        }
    }

    // Every listener of the program; each binds on the same host.
    std::vector<Listener> listeners;
    // HTTP comes first in the vector, which sets the start order, the order in the listening line
    // and, reversed, the stop order.
    if (!roomOnly) {
        listeners.push_back(
            {std::make_unique<server::HttpBackend>(*storage, *secrets, httpOptions), httpPort});
    }
    // These conversions must come before the room service is built, because it gets its options at
    // construction.
    roomOptions.core.timeout = std::chrono::milliseconds(static_cast<long long>(roomTimeout * 1000));
    // One setting serves two limits: a client that does not finish its handshake is given no
    // longer than a silent one.
    roomOptions.handshakeTimeout = roomOptions.core.timeout;
    roomOptions.core.seatKept = std::chrono::milliseconds(static_cast<long long>(roomSeatKept * 1000));
    if (!httpOnly) {
        listeners.push_back({std::make_unique<server::room::RoomService>(roomOptions), roomPort});
    }

    std::string line = "listening";
    for (auto& listener : listeners) {
        try {
            // Start returns the port really bound, and that is the one to print: with --http-port
            // 0 the requested number would tell nobody where to connect.
            int bound = listener.service->Start(host, listener.port);
            line += " " + std::string(listener.service->Name()) + "=" + host + ":" + std::to_string(bound);
        } catch (const std::exception& error) {
            std::cerr << "tallyra-server: " << error.what() << "\n";
            // Stop goes to the whole vector, including the listener that failed and those not yet
            // tried, so a service's Stop has to cope with not having been started.
            for (auto& started : listeners) {
                started.service->Stop();
            }
            return 1;
        }
    }
    // endl flushes, so a parent process reading stdout through a pipe sees the line as soon as the
    // ports are open.
    std::cout << line << std::endl;
    spdlog::info("{}; store {}", line, storage ? storage->Description() : "none (a room process)");

    int signal = 0;
    // Sleeps until one of the two signals is pending and takes it without a handler, so the stop
    // below is ordinary code on the main thread. Both stay blocked meanwhile: a second Ctrl+C does
    // not cut the stop short.
    sigwait(&stopSignals, &signal);
    spdlog::info("stopping on signal {}", signal);
    // Last started, first stopped: the room service goes before the HTTP backend when both run.
    // The store is closed after that, when main's locals are destroyed.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
        it->service->Stop();
    }
    return 0;
}
