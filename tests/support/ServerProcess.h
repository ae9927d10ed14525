#pragma once

// Starts the real tallyra-server on 127.0.0.1 with free ports and a fresh data folder, waits until it
// answers, and stops it when the object goes. Given --tls-cert among its arguments it serves TLS, and its
// address says https. A test program that uses it calls tallyra_test_uses_server(tests_AREA) in its
// tests/AREA/CMakeLists.txt, which gives TALLYRA_SERVER_BINARY.
//
// The store engine is the run's (TestStoreEngine): with TALLYRA_TEST_POSTGRES set each server gets a fresh
// database of its own on the run's PostgreSQL cluster (--store), dropped when the object goes.

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/PostgresCluster.h"
#include "support/TempDir.h"

extern char** environ;

namespace tallyra::test {

enum class TestStore { Sqlite, Postgresql };

// The store engine the servers of this run use: PostgreSQL when TALLYRA_TEST_POSTGRES is set (to the
// state file of the run's cluster, or to anything else for a cluster of this process's own).
inline TestStore TestStoreEngine() {
    const char* postgres = std::getenv("TALLYRA_TEST_POSTGRES");
    return postgres != nullptr && *postgres != '\0' ? TestStore::Postgresql : TestStore::Sqlite;
}

class ServerProcess {
public:
    // `extraArgs` go after the defaults (e.g. {"--token-lifetime", "1"}).
    // A "--host" among them replaces 127.0.0.1 (a loopback address still: the tests reach it); an
    // "--http-port" replaces the free port picked at each start (for a client that knew it before).
    // `descriptorLimit`, when set, is the server's RLIMIT_NOFILE, soft and hard.
    explicit ServerProcess(std::vector<std::string> extraArgs = {}, int descriptorLimit = 0)
        : descriptorLimit_(descriptorLimit) {
        TakeArgs(extraArgs);
        Start();
    }
    // A second server on the store of `other` (its data folder, or its PostgreSQL database), as a second
    // process of one deployment.
    ServerProcess(std::vector<std::string> extraArgs, const ServerProcess& other)
        : dataDir_(other.DataDir()), storeUrl_(other.storeUrl_) {
        TakeArgs(extraArgs);
        Start();
    }
    ~ServerProcess() {
        Stop();
        if (!database_.empty()) {
            PostgresCluster::Shared().DropDatabaseQuietly(database_);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    const std::string& Host() const { return host_; }
    int HttpPort() const { return httpPort_; }
    // 0 when the server runs no room service.
    int RoomPort() const { return roomPort_; }
    std::string BaseUrl() const {
        return (Tls() ? "https://" : "http://") + host_ + ":" + std::to_string(httpPort_);
    }
    bool Tls() const { return !tlsCertificate_.empty(); }
    // The CPU time the running server has spent so far, all its threads, in seconds (clock-tick grain).
    double CpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The fields after the command's closing parenthesis, from the state (field 3) on.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14 || i == 15) {  // utime, stime
                ticks += std::stod(field);
            }
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // The certificate the server shows (self-signed: also what a client trusts), when it serves TLS.
    const std::string& TlsCertificate() const { return tlsCertificate_; }
    // The server makes this folder itself (below a fresh temporary folder) on its first start.
    std::filesystem::path DataDir() const { return dataDir_.empty() ? root_.Path() / "data" : dataDir_; }
    // The --store address on PostgreSQL; empty on SQLite.
    const std::string& StoreUrl() const { return storeUrl_; }
    std::filesystem::path StoreFile() const { return DataDir() / "tallyra.db"; }
    // What the server wrote to standard error.
    std::string Log() const {
        std::ifstream in(LogFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Stops (SIGTERM, then SIGKILL after 10 seconds) and returns the exit status.
    int Stop() {
        if (pid_ <= 0) {
            return exitStatus_;
        }
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return exitStatus_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        pid_ = 0;
        exitStatus_ = 137;
        return exitStatus_;
    }

    // Starts again on the same data folder (new ports).
    void Restart() {
        Stop();
        Start();
    }

    // Runs the server binary once with these arguments (e.g. {"friends", "add", "1", "2"}) on this data
    // folder and returns its exit status.
    int RunCommand(const std::vector<std::string>& args) const {
        return RunOn(DataDir(), LogFile(), WithStore(args));
    }
    // The same, returning what the command wrote to standard output (its status in *status).
    std::string CommandOutput(const std::vector<std::string>& args, int* status = nullptr) const {
        const std::filesystem::path file = root_.Path() / "command.out";
        const int rc = RunOn(DataDir(), LogFile(), WithStore(args), file);
        if (status != nullptr) {
            *status = rc;
        }
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Runs the server binary once on a fresh data folder with these arguments, for a start that should
    // fail: its exit status and what it wrote to standard error. One still running after 30 seconds is
    // stopped (status -1).
    struct Outcome {
        int status = -1;
        std::string errors;
    };
    static Outcome RunOnce(const std::vector<std::string>& args) {
        TempDir root;
        Outcome outcome;
        outcome.status = RunOn(root.Path() / "data", root.Path() / "server.log", args);
        std::ifstream in(root.Path() / "server.log");
        std::stringstream text;
        text << in.rdbuf();
        outcome.errors = text.str();
        return outcome;
    }

private:
    static int RunOn(const std::filesystem::path& dataDir, const std::filesystem::path& logFile,
                     const std::vector<std::string>& args, const std::filesystem::path& outputFile = {}) {
        std::vector<std::string> all = {TALLYRA_SERVER_BINARY, "--data", dataDir.string()};
        all.insert(all.end(), args.begin(), args.end());
        const int output = outputFile.empty()
                               ? -1
                               : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_t pid = Spawn(logFile, all, output);
        if (output >= 0) {
            close(output);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static pid_t Spawn(const std::filesystem::path& logFile, const std::vector<std::string>& args,
                       int stdoutFd, int descriptorLimit = 0) {
        if (descriptorLimit > 0) {
            return SpawnLimited(logFile, args, stdoutFd, descriptorLimit);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        }
        const std::string log = logFile.string();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            throw std::runtime_error("cannot start " + args[0]);
        }
        return pid;
    }

    // fork and exec, the limit set in between (only async-signal-safe calls in the child).
    static pid_t SpawnLimited(const std::filesystem::path& logFile, const std::vector<std::string>& args,
                              int stdoutFd, int descriptorLimit) {
        const std::string log = logFile.string();
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        rlimit limit{static_cast<rlim_t>(descriptorLimit), static_cast<rlim_t>(descriptorLimit)};
        pid_t pid = fork();
        if (pid < 0) {
            throw std::runtime_error("cannot start " + args[0]);
        }
        if (pid == 0) {
            if (stdoutFd >= 0) {
                dup2(stdoutFd, STDOUT_FILENO);
            }
            int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err >= 0) {
                dup2(err, STDERR_FILENO);
            }
            setrlimit(RLIMIT_NOFILE, &limit);
            execve(argv[0], argv.data(), environ);
            _exit(127);
        }
        return pid;
    }

    void TakeArgs(const std::vector<std::string>& extraArgs) {
        for (std::size_t i = 0; i < extraArgs.size(); ++i) {
            if (extraArgs[i] == "--host" && i + 1 < extraArgs.size()) {
                host_ = extraArgs[++i];
                continue;
            }
            if (extraArgs[i] == "--http-port" && i + 1 < extraArgs.size()) {
                httpPortArg_ = extraArgs[++i];
                continue;
            }
            if (extraArgs[i] == "--tls-cert" && i + 1 < extraArgs.size()) {
                tlsCertificate_ = extraArgs[i + 1];
            }
            extraArgs_.push_back(extraArgs[i]);
        }
    }

    std::vector<std::string> StoreArgs() const {
        return storeUrl_.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{"--store", storeUrl_};
    }
    std::vector<std::string> WithStore(const std::vector<std::string>& args) const {
        std::vector<std::string> all = StoreArgs();
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    void Start() {
        if (storeUrl_.empty() && TestStoreEngine() == TestStore::Postgresql) {
            auto& cluster = PostgresCluster::Shared();
            database_ = cluster.CreateDatabase();
            storeUrl_ = cluster.Url(database_);
        }
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        std::vector<std::string> args = {
            TALLYRA_SERVER_BINARY, "--data",     DataDir().string(), "--host", host_,
            "--http-port",         httpPortArg_, "--room-port",      "0"};
        for (const auto& a : StoreArgs()) {
            args.push_back(a);
        }
        args.insert(args.end(), extraArgs_.begin(), extraArgs_.end());
        pid_ = Spawn(LogFile(), args, out[1], descriptorLimit_);
        close(out[1]);
        std::string line = ReadFirstLine(out[0]);
        close(out[0]);
        httpPort_ = PortOf(line, "http=");
        roomPort_ = PortOf(line, "room=");
        if (httpPort_ == 0) {
            Stop();
            throw std::runtime_error("tallyra-server did not start: '" + line + "'\n" + Log());
        }
        for (int i = 0; i < 200; ++i) {
            if (Answers()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        Stop();
        throw std::runtime_error("tallyra-server does not answer on " + BaseUrl());
    }

    // GET /health answers 200 (over https when it serves TLS). Readiness only: the certificate is not
    // checked, since a test may serve one made for another name on purpose.
    bool Answers() const {
        httplib::Client client(BaseUrl());
        client.enable_server_certificate_verification(false);
        client.set_connection_timeout(std::chrono::seconds(1));
        auto answer = client.Get("/health");
        return answer && answer->status == 200;
    }

    // The "listening ..." line, read with a 30-second limit (a sanitized build starts slowly).
    static std::string ReadFirstLine(int fd) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            char c;
            if (read(fd, &c, 1) != 1 || c == '\n') {
                break;
            }
            line.push_back(c);
        }
        return line;
    }

    std::filesystem::path LogFile() const { return root_.Path() / "server.log"; }

    static int PortOf(const std::string& line, const std::string& key) {
        auto at = line.find(key);
        if (at == std::string::npos) {
            return 0;
        }
        auto colon = line.find(':', at);
        return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    }

    std::vector<std::string> extraArgs_;
    int descriptorLimit_ = 0;
    std::string tlsCertificate_;
    TempDir root_;
    std::filesystem::path dataDir_;
    std::string storeUrl_;
    // The database this object made (and drops), when it made one.
    std::string database_;
    std::string host_ = "127.0.0.1";
    std::string httpPortArg_ = "0";
    pid_t pid_ = 0;
    int exitStatus_ = -1;
    int httpPort_ = 0;
    int roomPort_ = 0;
};

}  // namespace tallyra::test
