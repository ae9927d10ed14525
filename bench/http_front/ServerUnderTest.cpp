/*
 * Runs the server as a child process in a temporary folder and reads its memory, threads and CPU
 * time from /proc. Start forks it with standard output on a pipe and standard error in server.log,
 * then takes the HTTP port from the first line printed. A positive pid_ means a child not yet
 * reaped; Alive and Stop set it to 0 on reaping, so no later signal can reach a process that
 * reuses the number. The destructor stops the child before removing its folder.
 */
#include "bench/http_front/ServerUnderTest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace http_front {
namespace {

// The server's first line of standard output, waited for at most `limit`.
std::string ReadListeningLine(int fd, std::chrono::seconds limit) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Polling in slices of 100 ms brings the loop back to its deadline even when the server
        // prints nothing.
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c;
        // End of file or a read error also ends the line, so a server that exits early yields what
        // it had printed, perhaps nothing, without using up the limit.
        if (read(fd, &c, 1) != 1 || c == '\n') {
            break;
        }
        line.push_back(c);
    }
    return line;
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) {
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "stopped";
}

}  // namespace

ServerUnderTest ServerUnderTest::Start(const std::string& binary) {
    ServerUnderTest server;
    std::random_device seed;
    server.dataDir_ =
        std::filesystem::temp_directory_path() / ("tallyra-http-front-" + std::to_string(seed()));
    std::filesystem::create_directories(server.dataDir_);
    int out[2];
    // Both ends close on exec, but the copies dup2 makes do not inherit that flag, so the server
    // keeps only its standard output and error.
    if (pipe2(out, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> args = {binary,   "--data",      server.dataDir_.string(),
                                     "--host", "127.0.0.1",   "--http-port",
                                     "0",      "--room-port", "0"};
    // Built before the fork because allocating is not async-signal-safe. The pointers lead into
    // `args`, which must stay unchanged until execve.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::string log = (server.dataDir_ / "server.log").string();
    pid_t parent = getpid();
    // fork and exec rather than posix_spawn, for the one step between them: the server is sent SIGTERM when
    // this program ends however it ends, so a crash or ^C here leaves no server behind. Only
    // async-signal-safe calls after the fork.
    server.pid_ = fork();
    if (server.pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        // If the parent died before prctl took effect, no death signal would come; the changed
        // parent id reveals that and the child quits.
        if (getppid() != parent || logFd < 0 || dup2(out[1], STDOUT_FILENO) < 0 ||
            dup2(logFd, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execve(binary.c_str(), argv.data(), environ);
        _exit(127);
    }
    // While this copy of the write end stayed open, the server's exit would not show as end of
    // file on out[0].
    close(out[1]);
    if (server.pid_ < 0) {
        close(out[0]);
        // Clears fork's -1 before the throw, which runs the destructor on this object.
        server.pid_ = 0;
        throw std::runtime_error("cannot start " + binary);
    }
    std::string line = ReadListeningLine(out[0], std::chrono::seconds(30));
    close(out[0]);
    auto at = line.find("http=");
    auto colon = at == std::string::npos ? std::string::npos : line.find(':', at);
    if (colon == std::string::npos) {
        // Alive comes first because it is what fills in the exit text when the process has gone.
        std::string exit = server.Alive() ? "" : " (it " + server.ExitText() + ")";
        // The log tail is copied into the message before unwinding destroys `server` and deletes
        // the folder.
        throw std::runtime_error("the server did not say where it listens: '" + line + "'" + exit + "\n" +
                                 server.LogTail(5));
    }
    server.httpPort_ = std::atoi(line.c_str() + colon + 1);
    return server;
}

ServerUnderTest::ServerUnderTest(ServerUnderTest&& other) noexcept
    : pid_(other.pid_),
      httpPort_(other.httpPort_),
      exitText_(std::move(other.exitText_)),
      dataDir_(std::move(other.dataDir_)) {
    // The moved-from object must own nothing, or its destructor would stop the server and delete
    // the folder now held by the new one.
    other.pid_ = 0;
    other.dataDir_.clear();
}

ServerUnderTest::~ServerUnderTest() {
    Stop();
    if (!dataDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dataDir_, ignored);
    }
}

void ServerUnderTest::Stop() {
    if (pid_ <= 0 || !Alive()) {
        return;
    }
    kill(pid_, SIGTERM);
    // A server that does not stop within 10 s is killed, so the run still ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Alive() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Alive()) {
        kill(pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this waits without a bound and reaps the child.
        waitpid(pid_, &status, 0);
        exitText_ = "killed: it did not stop within 10 s of SIGTERM";
    }
    pid_ = 0;
}

bool ServerUnderTest::Alive() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    // WNOHANG returns 0 while the child runs. A status can be collected just once, so its text is
    // stored here.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitText_ = DescribeStatus(status);
        pid_ = 0;
        return false;
    }
    return true;
}

long ServerUnderTest::ResidentBytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (pid_ > 0 && status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            // The kernel gives this figure in kB: 2048 becomes 2097152 bytes. A process that has
            // exited but is not yet reaped has no VmRSS line, so the result is then 0.
            return kib * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

int ServerUnderTest::ThreadCount() const {
    std::error_code error;
    int count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
        // With an error code passed, a missing task folder gives an empty range instead of an
        // exception.
        ++count;
    }
    return pid_ > 0 ? count : 0;
}

double ServerUnderTest::CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The name sits in parentheses and may itself hold spaces or a ")", so the last one is sought;
    // end + 2 then skips it and the space after it.
    auto end = text.rfind(')');
    if (pid_ <= 0 || end == std::string::npos) {
        return 0;
    }
    // After the name: state is field 3; utime and stime are fields 14 and 15, in clock ticks.
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stol(field);
        }
    }
    // With 100 ticks a second, utime 150 and stime 50 give 2.0 seconds.
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string ServerUnderTest::LogTail(int lines) const {
    std::ifstream log(dataDir_ / "server.log");
    std::deque<std::string> last;
    std::string line;
    while (std::getline(log, line)) {
        last.push_back(line);
        // Trimming after each push keeps at most `lines` entries in memory, however long the log
        // is.
        if (static_cast<int>(last.size()) > lines) {
            last.pop_front();
        }
    }
    std::string text;
    for (const auto& kept : last) {
        text += "  | " + kept + "\n";
    }
    return text;
}

}  // namespace http_front
