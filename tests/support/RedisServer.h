#pragma once

// A throwaway Redis for tests and benchmarks: redis-server in a fresh temporary folder, listening on
// 127.0.0.1 only, nothing saved to disk. As root it runs as the `redis` user Debian's package makes (the
// child switches user itself between fork and exec, so the pid kept here is the server's own); not root, as
// the caller. Stopped (and its folder removed) when the object goes.

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <netinet/in.h>
#include <poll.h>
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
#include <system_error>
#include <thread>
#include <vector>

#include "support/FreePort.h"

namespace tallyra::test {

class RedisServer {
public:
    static constexpr const char* kBinary = "/usr/bin/redis-server";

    // Whether redis-server is installed (tools/install-deps.sh installs it); tests skip without it.
    static bool Available() { return access(kBinary, X_OK) == 0; }

    RedisServer() {
        char pattern[] = "/tmp/tallyra-redis-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("cannot make a folder for Redis");
        }
        dir_ = pattern;
        uid_t uid = getuid();
        gid_t gid = getgid();
        if (geteuid() == 0) {
            const passwd* account = getpwnam("redis");
            if (account == nullptr) {
                throw std::runtime_error("running as root, and there is no redis user to run Redis as");
            }
            uid = account->pw_uid;
            gid = account->pw_gid;
            if (chown(dir_.c_str(), uid, gid) != 0) {
                throw std::runtime_error("cannot hand " + dir_.string() + " to the redis user");
            }
        }
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = FreeLoopbackPort();
            pid_ = Spawn({kBinary, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                          "--appendonly", "no", "--dir", dir_.string(), "--daemonize", "no", "--logfile",
                          (dir_ / "redis.log").string()},
                         uid, gid);
            if (Ready()) {
                return;
            }
            Kill();  // most likely the port was taken in between
        }
        throw std::runtime_error("Redis did not start:\n" + Log());
    }
    ~RedisServer() {
        Kill();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    int Port() const { return port_; }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

    std::string Log() const {
        std::ifstream in(dir_ / "redis.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    // PONG to a PING within 20 seconds.
    bool Ready() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return false;
            }
            if (Pings()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    bool Pings() const {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        bool pong = false;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            write(fd, "PING\r\n", 6) == 6) {
            pollfd wait{fd, POLLIN, 0};
            char answer[16] = {};
            pong = poll(&wait, 1, 1000) > 0 && read(fd, answer, sizeof answer - 1) > 0 &&
                   std::string(answer).rfind("+PONG", 0) == 0;
        }
        close(fd);
        return pong;
    }

    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }

    static pid_t Spawn(const std::vector<std::string>& args, uid_t uid, gid_t gid) {
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        const bool switchUser = uid != getuid();
        pid_t pid = fork();
        if (pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid == 0) {
            // Only async-signal-safe calls from here to exec.
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, STDIN_FILENO);
                dup2(null, STDOUT_FILENO);
                close(null);
            }
            close_range(3, ~0U, 0);
            setpgid(0, 0);
            if (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
                _exit(126);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    std::filesystem::path dir_;
    int port_ = 0;
    pid_t pid_ = 0;
};

}  // namespace tallyra::test
