#pragma once

// A throwaway redis-server for tests: on 127.0.0.1 and a free port, its files in a fresh temporary folder,
// nothing saved to disk; stopped (SIGTERM, then SIGKILL) and its folder removed when the object goes. As
// root it runs as Debian's `redis` user, switched to in the child between fork and exec, so the pid kept
// here is the server's own. Given a password, it asks every connection for it (requirepass), and Ask gives
// it first.

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/FreePort.h"
#include "support/ServiceProcess.h"

namespace tallyra::test {

class RedisServer {
public:
    static constexpr const char* kBinary = "/usr/bin/redis-server";

    static bool Available() { return access(kBinary, X_OK) == 0; }
    static std::string MissingMessage() {
        return std::string(kBinary) + " is not installed: install redis-server (tools/install-deps.sh does)";
    }

    // Throws std::runtime_error when it cannot start.
    explicit RedisServer(std::string password = {}) : password_(std::move(password)) {
        if (!Available()) {
            throw std::runtime_error(MissingMessage());
        }
        ServiceFolder folder = MakeServiceFolder("redis", "redis");
        dir_ = folder.dir;
        uid_ = folder.uid;
        gid_ = folder.gid;
        for (int attempt = 0; attempt < 3 && pid_ <= 0; ++attempt) {
            {
                RefusingLoopbackPort free;
                port_ = free.Port();
            }
            pid_ = Spawn(uid_, gid_);
            if (!Ready()) {
                Kill();
            }
        }
        if (pid_ <= 0) {
            throw std::runtime_error("redis-server did not start:\n" + Log());
        }
    }
    ~RedisServer() {
        Kill();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    // Stops the server, as a crash or a restart would; nothing it held is kept.
    void Stop() { Kill(); }
    // Starts it again on the same port, empty. Throws std::runtime_error when it cannot.
    void Restart() { Restart(password_); }
    // The same, asking for `password` from now on (none when empty), as a password changed by a restart.
    void Restart(std::string password) {
        Kill();
        password_ = std::move(password);
        pid_ = Spawn(uid_, gid_);
        if (!Ready()) {
            Kill();
            throw std::runtime_error("redis-server did not start again:\n" + Log());
        }
    }

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

    // Sends one inline command and returns the first line of the answer ("+PONG", ":3", "$-1", ...).
    std::string Ask(const std::string& command) const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval limit{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string line;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // The password goes as one binary-safe argument (it may hold spaces and quotes), the command
            // inline after it; the answer to AUTH is read past.
            std::string sent = command + "\r\n";
            if (!password_.empty()) {
                sent = "*2\r\n$4\r\nAUTH\r\n$" + std::to_string(password_.size()) + "\r\n" + password_ +
                       "\r\n" + sent;
            }
            auto readLine = [&] {
                std::string read;
                char c;
                while (recv(fd, &c, 1, 0) == 1 && c != '\n') {
                    read += c;
                }
                if (!read.empty() && read.back() == '\r') {
                    read.pop_back();
                }
                return read;
            };
            if (send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sent.size())) {
                line = readLine();
                if (!password_.empty() && line == "+OK") {
                    line = readLine();
                }
            }
        }
        close(fd);
        return line;
    }

    std::string Log() const {
        std::ifstream in(dir_ / "redis.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t Spawn(uid_t uid, gid_t gid) {
        std::vector<std::string> args = {
            kBinary, "--bind",      "127.0.0.1", "--port",    std::to_string(port_),
            "--dir", dir_.string(), "--save",    "",          "--appendonly",
            "no",    "--daemonize", "no",        "--logfile", (dir_ / "redis.log").string()};
        // On the command line, seen in the process list: a throwaway password for a test's own Redis.
        if (!password_.empty()) {
            args.insert(args.end(), {"--requirepass", password_});
        }
        return SpawnService(args, "/dev/null", uid, gid);
    }

    // Answers PING within 20 seconds.
    bool Ready() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            if (Ask("PING") == "+PONG") {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void Kill() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = 0;
    }

    std::string password_;
    std::filesystem::path dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    pid_t pid_ = 0;
    int port_ = 0;
};

}  // namespace tallyra::test
