// idle_menu: what an idle main menu costs a laptop. Starts the game program with its window (not headless)
// on a fresh data folder, leaves it on the main menu, and prints the CPU time (user + system) the process
// spends per second of wall time, measured from /proc after a warm-up.
//
//   idle_menu [--seconds 10] [--warmup 3] [--xvfb] [--video-driver NAME] [--render-driver software]
//             [--named] [--game PATH]
//
// The window needs a display: the one in DISPLAY, or with --xvfb an Xvfb server of its own (on :99 and up,
// 1280 x 1024), or SDL's dummy or offscreen video driver (--video-driver dummy). The renderer is SDL's
// software one unless --render-driver says otherwise. On a fresh install the menu opens on the name panel,
// whose field shows a blinking caret; --named first plays that panel headless, so the plain menu is measured.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// How long a started program may take to come up or to end when asked.
constexpr Seconds kStartBound{15};
constexpr Seconds kEndBound{10};

// A child program with its own environment; killed if still running at the end.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& environment,
          const fs::path& output) {
        std::vector<char*> argv;
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& entry : environment) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = 0;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    bool Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    // SIGTERM (SDL turns it into a quit), then SIGKILL after the bound; the exit code, or -1.
    int Stop() {
        if (pid_ <= 0) {
            return -1;
        }
        kill(pid_, SIGTERM);
        const auto deadline = Clock::now() + kEndBound;
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Waits for the program to end by itself; its exit code, or -1.
    int Wait(Seconds bound) {
        const auto deadline = Clock::now() + bound;
        int status = 0;
        while (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                return Stop();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = 0;
};

// User plus system CPU seconds of a running process, from /proc/PID/stat; none once it has gone.
std::optional<double> CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) {
        return std::nullopt;
    }
    // The command name, in parentheses, may hold spaces: fields are counted after its closing one.
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long long user = 0;
    long long system = 0;
    // Fields 3 to 13, then utime (14) and stime (15).
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) {
            user = std::stoll(field);
        } else if (index == 15) {
            system = std::stoll(field);
        }
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

std::vector<std::string> Environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

void Set(std::vector<std::string>& environment, const std::string& name, const std::string& value) {
    std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    environment.push_back(name + "=" + value);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"CPU an idle main menu costs the game program with its window", "idle_menu"};
    double seconds = 10;
    double warmup = 3;
    bool xvfb = false;
    bool named = false;
    std::string videoDriver;
    std::string renderDriver = "software";
    std::string game = TALLYRA_GAME_BINARY;
    cli.add_option("--seconds", seconds, "Seconds of menu measured")
        ->check(CLI::Range(1.0, 600.0))
        ->capture_default_str();
    cli.add_option("--warmup", warmup, "Seconds left out after the start")
        ->check(CLI::Range(0.0, 60.0))
        ->capture_default_str();
    cli.add_flag("--xvfb", xvfb, "Start an Xvfb server of its own for the window");
    cli.add_option("--video-driver", videoDriver, "SDL_VIDEODRIVER for the game (dummy, offscreen, x11)");
    cli.add_option("--render-driver", renderDriver, "SDL_RENDER_DRIVER for the game")->capture_default_str();
    cli.add_flag("--named", named, "Enter a player's name first, so the plain menu is measured");
    cli.add_option("--game", game, "The game program")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    tallyra::test::TempDir dir;
    const fs::path data = dir.Path() / "data";
    std::vector<std::string> environment = Environment();
    Set(environment, "SDL_AUDIODRIVER", "dummy");
    Set(environment, "SDL_RENDER_DRIVER", renderDriver);
    if (!videoDriver.empty()) {
        Set(environment, "SDL_VIDEODRIVER", videoDriver);
    }

    std::optional<Child> server;
    if (xvfb) {
        int display = 99;
        while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display)) && display < 199) {
            ++display;
        }
        const std::string name = ":" + std::to_string(display);
        server.emplace(
            std::vector<std::string>{"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            environment, dir.Path() / "xvfb.txt");
        const auto deadline = Clock::now() + kStartBound;
        while (!fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) {
            if (Clock::now() > deadline || !server->Running()) {
                std::cerr << "idle_menu: Xvfb did not come up on " << name << "\n";
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Set(environment, "DISPLAY", name);
        Set(environment, "SDL_VIDEODRIVER", "x11");
    }

    if (named) {
        std::ofstream(dir.Path() / "name.txt") << "type nameField Ada\nclick ContinueAsGuestButton\n";
        Child setup(
            {game, "--headless", "--data-dir", data.string(), "--script", (dir.Path() / "name.txt").string()},
            environment, dir.Path() / "setup.txt");
        if (setup.Wait(kStartBound) != 0) {
            std::cerr << "idle_menu: the name panel could not be played\n";
            return 1;
        }
    }

    const fs::path log = dir.Path() / "game.log";
    Child menu({game, "--data-dir", data.string(), "--log", log.string()}, environment,
               dir.Path() / "game.txt");
    const auto started = Clock::now();
    // The menu is up once the game has logged its first scene.
    for (;;) {
        std::stringstream text;
        text << std::ifstream(log).rdbuf();
        if (text.str().find("Loaded scene MainMenu") != std::string::npos) {
            break;
        }
        if (Clock::now() - started > kStartBound || !menu.Running()) {
            std::cerr << "idle_menu: the game did not reach the main menu\n"
                      << std::ifstream(dir.Path() / "game.txt").rdbuf();
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(Seconds(warmup));
    const auto before = CpuSeconds(menu.Pid());
    const auto from = Clock::now();
    std::this_thread::sleep_for(Seconds(seconds));
    const auto after = CpuSeconds(menu.Pid());
    const double wall = Seconds(Clock::now() - from).count();
    if (!before || !after || !menu.Running()) {
        std::cerr << "idle_menu: the game ended while it was measured\n"
                  << std::ifstream(dir.Path() / "game.txt").rdbuf();
        return 1;
    }
    const double perSecond = (*after - *before) / wall;
    std::printf(
        "idle main menu%s, %s renderer, %s: %.3f CPU seconds per second (%.1f%% of one core) over %.1f s\n",
        named ? "" : " (name panel)", renderDriver.c_str(),
        xvfb ? "Xvfb" : (videoDriver.empty() ? "the display in DISPLAY" : videoDriver.c_str()), perSecond,
        perSecond * 100, wall);
    menu.Stop();
    return 0;
}
