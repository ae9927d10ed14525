/*
 * Launches a server process on loopback with a temporary data directory, or attaches to a port
 * already in use, and samples the launched process through /proc. Starting blocks until the
 * child's first stdout line gives its room port, so the caller can connect once it has the object.
 * The object owns both process and directory: a move hands them over, and destruction ends the
 * process before deleting its files. The samplers read /proc afresh on each call, so a cost is the
 * difference between two calls.
 */
#include "bench/room_load/ServerUnderTest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace room_load {
namespace {

// Reads a byte at a time so that nothing past the newline is consumed. End of file, a read error
// or the 30-second deadline ends it too, and whatever came by then is returned, possibly an empty
// string.
std::string FirstLine(int fd) {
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

}  // namespace

ServerUnderTest ServerUnderTest::Start(const std::string& binary, const std::vector<std::string>& extraArgs) {
    ServerUnderTest server;
    std::random_device seed;
    server.dataDir_ =
        std::filesystem::temp_directory_path() / ("tallyra-room-load-" + std::to_string(seed()));
    std::filesystem::create_directories(server.dataDir_);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the server; the copy that dup2 makes on its stdout
    // does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = {binary,   "--data",      server.dataDir_.string(),
                                     "--host", "127.0.0.1",   "--http-port",
                                     "0",      "--room-port", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string log = (server.dataDir_ / "server.log").string();
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    int rc = posix_spawn(&server.pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy of the write end left open, FirstLine would see no end of file if the server
    // exited without printing.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + binary);
    }
    std::string line = FirstLine(out[0]);
    close(out[0]);
    auto at = line.find("room=");
    auto colon = at == std::string::npos ? std::string::npos : line.find(':', at);
    if (colon == std::string::npos) {
        throw std::runtime_error("the server did not say where it listens: '" + line + "'");
    }
    server.roomPort_ = std::atoi(line.c_str() + colon + 1);
    return server;
}

ServerUnderTest ServerUnderTest::Running(int roomPort) {
    ServerUnderTest server;
    server.roomPort_ = roomPort;
    return server;
}

ServerUnderTest::ServerUnderTest(ServerUnderTest&& other) noexcept
    : pid_(other.pid_), roomPort_(other.roomPort_), dataDir_(std::move(other.dataDir_)) {
    other.pid_ = 0;
    // A moved-from path need not be empty, and the old object's destructor would delete the
    // directory.
    other.dataDir_.clear();
}

ServerUnderTest::~ServerUnderTest() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the exit, so the server is no longer using its directory when that is removed.
        waitpid(pid_, &status, 0);
    }
    if (!dataDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
}

long ServerUnderTest::ResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            // The kernel reports this in units of 1024 bytes: 1500 becomes 1536000.
            return kib * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

double ServerUnderTest::RoomThreadCpuSeconds() const {
    std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "room") {
            continue;
        }
        std::ifstream stat(task.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The thread name sits in parentheses and may hold spaces, so splitting starts after the
        // last one, at field 3. Fields 14 and 15 are user and system time in clock ticks: 150 and
        // 50 at 100 ticks a second make 2.0 seconds.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15)
                stime = std::stol(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return 0;
}

int ServerUnderTest::ThreadCount() const {
    std::error_code error;
    int count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
        ++count;
    }
    return count;
}

}  // namespace room_load
