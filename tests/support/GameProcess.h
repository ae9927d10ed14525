#pragma once

// One phone: the game program, headless and paced to the wall clock, running a script against a
// tallyra-server, its output and log in files of its own folder. Used by the duel tests and the duel soak.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ServerProcess.h"

extern char** environ;

namespace tallyra::test {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class GameProcess {
public:
    // `binary` is the game program. The room service is reached at roomHost:roomPort (the server's own, or
    // a proxy in front of it).
    GameProcess(const std::string& binary, const std::filesystem::path& folder, const std::string& script,
                const ServerProcess& server, const std::string& roomHost, int roomPort)
        : folder_(folder) {
        std::filesystem::create_directories(folder_ / "data");
        std::ofstream(folder_ / "script.txt") << script;
        std::vector<std::string> args = {binary,
                                         "--headless",
                                         "--realtime",
                                         "--data-dir",
                                         (folder_ / "data").string(),
                                         "--script",
                                         (folder_ / "script.txt").string(),
                                         "--log",
                                         (folder_ / "game.log").string(),
                                         "--room-host",
                                         roomHost,
                                         "--room-port",
                                         std::to_string(roomPort)};
        // Over TLS the game trusts the server's own certificate; plain, it is told the host and port apart.
        const std::vector<std::string> reach =
            server.Tls() ? std::vector<std::string>{"--server-url", server.BaseUrl(), "--room-tls",
                                                    "--ca-file", server.TlsCertificate()}
                         : std::vector<std::string>{"--server-host", server.Host(), "--server-port",
                                                    std::to_string(server.HttpPort())};
        args.insert(args.end(), reach.begin(), reach.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = (folder_ / "out.txt").string();
        const std::string err = (folder_ / "err.txt").string();
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~GameProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // The exit code once the program has ended by the deadline; -1 when it was still running (and is
    // stopped) or could not start.
    int Wait(std::chrono::steady_clock::time_point deadline) {
        while (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = 0;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // The exit code once the program has ended (-1 when it did not end by itself), or nothing while it
    // runs.
    std::optional<int> Ended() {
        if (pid_ <= 0) {
            return ended_;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) {
            return std::nullopt;
        }
        pid_ = 0;
        ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return ended_;
    }

    std::string Out() const { return ReadFile(folder_ / "out.txt"); }
    std::string Log() const { return ReadFile(folder_ / "game.log"); }
    std::string Err() const { return ReadFile(folder_ / "err.txt"); }

    // The text a `print NAME` line wrote, or empty.
    std::string Printed(const std::string& name) const {
        std::smatch match;
        const std::string out = Out();
        return std::regex_search(out, match, std::regex(name + ": ([^\n]*)")) ? match[1].str()
                                                                              : std::string();
    }

private:
    std::filesystem::path folder_;
    pid_t pid_ = 0;
    int ended_ = -1;
};

// A player's way from the main menu's name panel into an online duel's quiz, as script lines.
inline std::string IntoDuelScript(const std::string& name) {
    std::ostringstream script;
    script << "scene\n"
           << "type nameField " << name << "\n"
           << "click ContinueAsGuestButton\n"
           << "wait 1\n"
           << "click multiPlayerButton\n"
           << "wait 0.5\n"
           << "click CloseAdButton\n"
           << "until-scene Level1 60\n";
    return script.str();
}

// A player's script from the main menu's name panel to the results screen of an online duel. Answers go by
// the number keys, which do nothing while the question is closed, so the two players need no common beat:
// each presses `answerKey` every `pace` seconds, `presses` times, and then waits up to `resultSeconds` for
// the results, whose two score lines it prints.
inline std::string DuelScript(const std::string& name, int answerKey, double pace, int presses = 45,
                              int resultSeconds = 120) {
    std::ostringstream script;
    script << IntoDuelScript(name);
    for (int i = 0; i < presses; ++i) {
        script << "wait " << pace << "\n"
               << "key " << answerKey << "\n";
    }
    script << "until-scene Result " << resultSeconds << "\n"
           << "print ScoreTextPlayer1\n"
           << "print ScoreTextPlayer2\n";
    return script.str();
}

}  // namespace tallyra::test
