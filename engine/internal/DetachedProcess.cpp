/*
 * Starts a program through two forks: the middle process exits at once and is reaped here, so the
 * program itself is left without us as its parent. A close-on-exec pipe tells the caller whether
 * exec worked, which makes the call block until the program has started or failed.
 */
#include "engine/internal/DetachedProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::internal {

namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

}  // namespace

bool LaunchDetached(const std::string& program, const std::vector<std::string>& arguments,
                    std::string* error) {
    // Everything the children need is prepared before fork: after it only async-signal-safe calls follow.
    std::vector<std::string> strings;
    strings.reserve(arguments.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(strings.size() + 1);
    // argv points into strings, so the pointers are taken once that vector is complete and will
    // not reallocate.
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it (close-on-exec).
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        SetError(error, std::string("pipe: ") + std::strerror(errno));
        return false;
    }
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t child = fork();
    if (child < 0) {
        SetError(error, std::string("fork: ") + std::strerror(errno));
        close(report[0]);
        close(report[1]);
        if (devNull >= 0) {
            close(devNull);
        }
        return false;
    }
    if (child == 0) {
        // A new session cuts the tie to our terminal and its signals; the grandchild inherits it.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
            }
            // Keep 0-2 and the report pipe, close the rest (sockets, the game's files).
            const int reportFd = 3;
            if (report[1] != reportFd) {
                dup2(report[1], reportFd);
            }
            // dup2 clears close-on-exec on its copy, so the flag is set again; otherwise the
            // started program would hold the pipe and the parent's read would not end.
            fcntl(reportFd, F_SETFD, FD_CLOEXEC);
            close_range(reportFd + 1, ~0U, 0);
            execvp(argv[0], argv.data());
            const int failure = errno;
            ssize_t ignored = write(reportFd, &failure, sizeof failure);
            (void)ignored;
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }

    // The parent's own write end must go first, or the read below would never see end of file.
    close(report[1]);
    if (devNull >= 0) {
        close(devNull);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got;
    // End of file (got is 0) means exec succeeded; a full int is the errno of a failed exec.
    do {
        got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    close(report[0]);

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        SetError(error, "fork of " + program + " failed");
        return false;
    }
    if (got == sizeof failure) {
        SetError(error, "cannot start " + program + ": " + std::strerror(failure));
        return false;
    }
    return true;
}

}  // namespace engine::internal
