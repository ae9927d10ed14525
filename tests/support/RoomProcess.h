/*
 * Spawns a server as a child process and reads from its standard output which port it took. The
 * constructor blocks until the first line arrives, so a constructed object already has its port,
 * while standard error gathers in a log file that failure messages quote. The child's pid is the
 * shared state: it returns to 0 once the child is reaped, which lets Stop, Kill and the destructor
 * follow one another in any order.
 */
#pragma once

// One room process of a fleet: the real tallyra-server with --room-only on 127.0.0.1, a free room port and
// the given Redis, started and waited for like ServerProcess, stopped when the object goes (or killed on
// purpose). A test program that uses it calls tallyra_test_uses_server.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace tallyra::test {

class RoomProcess {
public:
    RoomProcess(const std::string& redisUrl, std::vector<std::string> extraArgs = {}) {
        std::vector<std::string> args = {TALLYRA_SERVER_BINARY, "--room-only", "--host",  "127.0.0.1",
                                         "--room-port",         "0",           "--redis", redisUrl};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        int out[2];
        // Close-on-exec keeps both pipe ends out of the child; only the copy made on its standard
        // output survives the exec.
        if (pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string log = LogFile();
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
        std::vector<char*> argv;
        for (const auto& a : args) {
            // These pointers borrow the strings in args, which must stay unchanged until the
            // spawn.
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, a child that dies early gives end of file, so
        // FirstLine returns at once instead of waiting out its deadline.
        close(out[1]);
        if (rc != 0) {
            close(out[0]);
            throw std::runtime_error("cannot start " + args[0]);
        }
        const std::string line = FirstLine(out[0]);
        close(out[0]);
        const auto at = line.find("room=");
        const auto colon = line.rfind(':');
        if (at == std::string::npos || colon == std::string::npos || colon < at) {
            // No destructor runs when a constructor throws, so the child is ended and reaped here.
            Kill();
            throw std::runtime_error("room process did not start: '" + line + "'\n" + Log());
        }
        port_ = std::stoi(line.substr(colon + 1));
    }
    ~RoomProcess() { Stop(); }
    RoomProcess(const RoomProcess&) = delete;
    RoomProcess& operator=(const RoomProcess&) = delete;

    const std::string& Host() const { return host_; }
    int Port() const { return port_; }
    std::string Address() const { return host_ + ":" + std::to_string(port_); }
    std::string Log() const {
        std::ifstream in(LogFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Ends it at once, as a crash would: nothing of it is tidied away.
    void Kill() {
        // A pid of 0 would make kill signal the caller's whole process group.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }
    // SIGTERM, then SIGKILL after 10 seconds.
    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 1000; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Kill();
    }

private:
    std::string LogFile() const { return (root_.Path() / "room.log").string(); }

    // The "listening ..." line, within 30 seconds (a sanitized build starts slowly).
    static std::string FirstLine(int fd) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char c = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{fd, POLLIN, 0};
            // Waiting in 100 ms slices lets a silent child still meet the deadline; whatever was
            // read by then is returned, perhaps nothing.
            if (poll(&wait, 1, 100) <= 0) {
                continue;
            }
            if (read(fd, &c, 1) != 1 || c == '\n') {
                break;
            }
            line += c;
        }
        return line;
    }

    // Members go after the destructor's body, so this outlives the child that writes its log
    // there.
    TempDir root_;
    std::string host_ = "127.0.0.1";
    int port_ = 0;
    pid_t pid_ = 0;
};

}  // namespace tallyra::test
