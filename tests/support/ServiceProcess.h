#pragma once

// Throwaway database servers for tests (PostgreSQL, Redis): a fresh folder for one under /tmp, and the
// server started in it as a child of this process. PostgreSQL refuses to run as root, and neither should
// run as root where the tests do (CI runs as root): there each runs as the user Debian's package makes for
// it. The child switches user itself between fork and exec, so the pid kept is the server's own and
// stopping that pid stops the server.

#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallyra::test {

struct ServiceFolder {
    std::filesystem::path dir;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string user;  // the account the server runs as
};

// Makes /tmp/tallyra-NAME-XXXXXX for a server. As root, the folder is handed to `account` and the server is
// to run as it; otherwise it runs as the caller.
inline ServiceFolder MakeServiceFolder(const std::string& name, const std::string& account) {
    std::string pattern = "/tmp/tallyra-" + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for " + name);
    }
    ServiceFolder folder{pattern, getuid(), getgid(), ""};
    if (geteuid() == 0) {
        const passwd* entry = getpwnam(account.c_str());
        if (entry == nullptr) {
            throw std::runtime_error("running as root, and there is no " + account + " user to run " + name +
                                     " as");
        }
        folder.uid = entry->pw_uid;
        folder.gid = entry->pw_gid;
        folder.user = account;
        if (chown(folder.dir.c_str(), folder.uid, folder.gid) != 0) {
            throw std::runtime_error("cannot hand " + folder.dir.string() + " to the " + account + " user");
        }
    } else {
        const passwd* entry = getpwuid(folder.uid);
        folder.user = entry != nullptr ? entry->pw_name : account;
    }
    return folder;
}

// Runs `args` (the program's full path first) with its output appended to `log` ("/dev/null" keeps none),
// as uid/gid when they are not the caller's, in a process group of its own.
inline pid_t SpawnService(const std::vector<std::string>& args, const std::string& log, uid_t uid,
                          gid_t gid) {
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
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
            close(fd);
        }
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            close(null);
        }
        // Nothing else of the parent's: a pipe held open here would keep ctest waiting for the fixture.
        close_range(3, ~0U, 0);
        // Its own process group: a terminal's Ctrl-C reaches the test, which stops the server itself.
        setpgid(0, 0);
        if (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
            _exit(126);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace tallyra::test
