#pragma once

// A throwaway PostgreSQL cluster for tests and benchmarks: initdb in a fresh temporary folder, postgres
// listening on 127.0.0.1 only (its socket in that folder), trust logins, no fsync. Debian's server
// programs refuse to run as root, so as root they run as the `postgres` user the package makes: the
// child process switches user itself between fork and exec, so the pid kept here is the server's own and
// stopping it by that pid stops it. Not root, they run as the caller.
//
// One cluster serves a whole test run: ctest starts it once (tallyra-test-postgres start STATE) and the
// tests attach to it through TALLYRA_TEST_POSTGRES=STATE; a program run by hand with another value (or a
// STATE whose cluster is gone) starts its own (Shared()), e.g. TALLYRA_TEST_POSTGRES=own tests/tests_server.
// Each test makes a database of its own (CreateDatabase) and drops it when done.

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <linux/close_range.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/ServiceProcess.h"

namespace tallyra::test {

class PostgresCluster {
public:
    static constexpr const char* kBinDir = "/usr/lib/postgresql/15/bin";

    // Whether Debian's PostgreSQL 15 server programs are installed.
    static bool Available() {
        return access((std::string(kBinDir) + "/initdb").c_str(), X_OK) == 0 &&
               access((std::string(kBinDir) + "/postgres").c_str(), X_OK) == 0;
    }
    static std::string MissingMessage() {
        return std::string("PostgreSQL's server programs are not in ") + kBinDir +
               ": install postgresql (tools/install-deps.sh does)";
    }

    // Starts a new cluster. Throws std::runtime_error when it cannot.
    static std::unique_ptr<PostgresCluster> Start() {
        auto cluster = std::unique_ptr<PostgresCluster>(new PostgresCluster());
        cluster->Boot();
        return cluster;
    }

    // The cluster a ctest run started (whose state file TALLYRA_TEST_POSTGRES names), kept running after
    // this object goes.
    static std::unique_ptr<PostgresCluster> Attach(const std::filesystem::path& state) {
        std::ifstream in(state);
        auto cluster = std::unique_ptr<PostgresCluster>(new PostgresCluster());
        if (!(in >> cluster->pid_ >> cluster->port_ >> cluster->user_) || cluster->pid_ <= 0) {
            throw std::runtime_error("no PostgreSQL cluster is described in " + state.string());
        }
        std::string dir;
        std::getline(in >> std::ws, dir);
        cluster->dir_ = dir;
        cluster->owned_ = false;
        return cluster;
    }

    // This process's cluster: the run's when there is one, else one of its own, stopped at exit.
    static PostgresCluster& Shared() {
        static std::once_flag once;
        static std::unique_ptr<PostgresCluster> shared;
        std::call_once(once, [] {
            const char* state = std::getenv("TALLYRA_TEST_POSTGRES");
            if (state != nullptr && std::filesystem::is_regular_file(state)) {
                shared = Attach(state);
                if (kill(shared->pid_, 0) == 0) {
                    return;
                }
            }
            shared = Start();
        });
        return *shared;
    }

    ~PostgresCluster() {
        if (owned_) {
            Stop();
        }
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // Leaves the cluster running when this object goes (for the ctest fixture that starts it for others).
    void Detach() { owned_ = false; }

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    const std::filesystem::path& Dir() const { return dir_; }

    std::string Url(const std::string& database) const {
        return "postgresql://" + user_ + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
    }

    // A new, empty database with a name no other test of this run uses.
    std::string CreateDatabase() {
        static std::atomic<int> counter{0};
        const std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        Admin("CREATE DATABASE " + name);
        return name;
    }
    // Drops it, closing whatever connections are left on it.
    void DropDatabase(const std::string& name) { Admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"); }
    // The same from a destructor: a database left behind goes at the end of the run with the cluster.
    void DropDatabaseQuietly(const std::string& name) noexcept {
        try {
            DropDatabase(name);
        } catch (const std::exception&) {
        }
    }

    // Runs one statement on the maintenance database `postgres`. Throws std::runtime_error.
    void Admin(const std::string& sql) const {
        PGconn* conn = PQconnectdb(Url("postgres").c_str());
        if (PQstatus(conn) != CONNECTION_OK) {
            std::string message = PQerrorMessage(conn);
            PQfinish(conn);
            throw std::runtime_error("cannot reach the test PostgreSQL: " + message);
        }
        PGresult* result = PQexec(conn, sql.c_str());
        const bool ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        std::string message = PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(conn);
        if (!ok) {
            throw std::runtime_error(sql + ": " + message);
        }
    }

    // Writes what Attach reads.
    void Describe(const std::filesystem::path& state) const {
        std::ofstream out(state);
        out << pid_ << " " << port_ << " " << user_ << "\n" << dir_.string() << "\n";
    }

    // A fast shutdown (SIGINT), waited for at most 30 seconds, then SIGKILL; the folder goes too.
    void Stop() {
        Kill();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

private:
    PostgresCluster() = default;

    void Kill() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGINT);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (Running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (Running()) {
            kill(pid_, SIGKILL);
            while (Running()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        pid_ = 0;
    }

    // A child of this process is reaped here; another's (a cluster that a ctest fixture started) was
    // adopted by another process, and has stopped once it is gone or has removed its pid file.
    bool Running() const {
        if (owned_) {
            int status = 0;
            return waitpid(pid_, &status, WNOHANG) == 0;
        }
        return kill(pid_, 0) == 0 && std::filesystem::exists(dir_ / "data" / "postmaster.pid");
    }

    void Boot() {
        if (!Available()) {
            throw std::runtime_error(MissingMessage());
        }
        ServiceFolder folder = MakeServiceFolder("postgres", "postgres");
        dir_ = folder.dir;
        owned_ = true;
        user_ = folder.user;
        const uid_t uid = folder.uid;
        const gid_t gid = folder.gid;
        const std::string data = (dir_ / "data").string();
        const std::string log = (dir_ / "postgres.log").string();
        int status = Wait(SpawnService({std::string(kBinDir) + "/initdb", "-D", data, "-U", user_, "-A",
                                        "trust", "-E", "UTF8", "--locale=C", "--no-sync"},
                                       log, uid, gid));
        if (status != 0) {
            throw std::runtime_error("initdb failed (" + std::to_string(status) + "):\n" + ReadLog());
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = FreePort();
            pid_ = SpawnService(
                {std::string(kBinDir) + "/postgres", "-D", data, "-k", dir_.string(), "-h", "127.0.0.1", "-p",
                 std::to_string(port_), "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                 "full_page_writes=off", "-c", "max_connections=600", "-c", "shared_buffers=64MB"},
                log, uid, gid);
            if (Ready()) {
                return;
            }
            // Most likely the port was taken in between: the next attempt takes another.
            Kill();
        }
        throw std::runtime_error("PostgreSQL did not start:\n" + ReadLog());
    }

    // Answers on its port within 30 seconds.
    bool Ready() {
        const std::string conninfo =
            "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=postgres user=" + user_;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            if (PQping(conninfo.c_str()) == PQPING_OK) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string ReadLog() const {
        std::ifstream in(dir_ / "postgres.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    static int FreePort() {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof(address);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            throw std::runtime_error("no free port for PostgreSQL");
        }
        close(fd);
        return ntohs(address.sin_port);
    }

    std::filesystem::path dir_;
    std::string user_;
    pid_t pid_ = 0;
    int port_ = 0;
    bool owned_ = false;
};

}  // namespace tallyra::test
