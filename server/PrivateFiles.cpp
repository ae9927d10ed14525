#include "server/PrivateFiles.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "server/StorageError.h"

namespace server {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr mode_t kOthers = 0077;

std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw StorageError("cannot " + what + " " + path.string() + ": " + std::strerror(error), SQLITE_CANTOPEN);
}

// An open file or folder, closed when it goes; the mode is checked and set through it, so what is checked is
// what is changed.
class Opened {
public:
    Opened(const std::filesystem::path& path, int flags, mode_t createMode = 0)
        : path_(path),
          fd_(open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, createMode)),
          error_(errno) {}
    ~Opened() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;

    bool Missing() const { return fd_ < 0 && error_ == ENOENT; }
    int Fd() const { return fd_; }
    void MustBeOpen() const {
        if (fd_ < 0) {
            Fail("open", path_, error_);
        }
    }

    struct stat Examine() const {
        MustBeOpen();
        struct stat info {};
        if (fstat(fd_, &info) != 0) {
            Fail("examine", path_, errno);
        }
        return info;
    }

    // Gives it exactly `mode`; when others could use it before, says so in the log.
    void Tighten(const char* what, mode_t mode) const {
        const mode_t was = Examine().st_mode & 07777;
        if (was == mode) {
            return;
        }
        if (fchmod(fd_, mode) != 0) {
            Fail("make private", path_, errno);
        }
        if (was & kOthers) {
            spdlog::warn("{} {} was {}; made {} (only the server's user may read it)", what, path_.string(),
                         Octal(was), Octal(mode));
        }
    }

private:
    std::filesystem::path path_;
    int fd_;
    int error_;
};

}  // namespace

void MakePrivateFolder(const std::filesystem::path& folder) {
    if (Opened(folder, O_RDONLY | O_DIRECTORY).Missing()) {
        // Folders above that are missing are made for the server alone too (as a fresh ~/.local/share
        // should be); those that are there already are left as they are.
        const auto parent = folder.parent_path();
        if (!parent.empty() && parent != folder && Opened(parent, O_RDONLY | O_DIRECTORY).Missing()) {
            MakePrivateFolder(parent);
        }
        if (mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST) {
            Fail("create", folder, errno);
        }
    }
    // mkdir's mode went through the umask, which may also have left it narrower: this sets it whole.
    Opened(folder, O_RDONLY | O_DIRECTORY).Tighten("data folder", kFolderMode);
}

void MakePrivateFile(const std::filesystem::path& file) {
    Opened(file, O_RDWR | O_CREAT, kFileMode).Tighten("store file", kFileMode);
}

void TightenIfPresent(const std::filesystem::path& file) {
    Opened opened(file, O_RDONLY);
    if (!opened.Missing()) {
        opened.Tighten("store file", kFileMode);
    }
}

std::string ReadSecretFile(const std::filesystem::path& file, const char* what) {
    constexpr std::size_t kMaxLine = 64 * 1024;
    Opened opened(file, O_RDONLY);
    const struct stat info = opened.Examine();
    if (!S_ISREG(info.st_mode)) {
        throw std::runtime_error(file.string() + " is not a file");
    }
    // Its owner's bits are left as they are: a secret file need not be writable.
    opened.Tighten(what, info.st_mode & 07777 & ~kOthers);
    std::string text;
    char chunk[4096];
    while (text.find('\n') == std::string::npos && text.size() <= kMaxLine) {
        const ssize_t got = read(opened.Fd(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    text.resize(std::min(text.find('\n'), text.size()));
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    if (text.size() > kMaxLine) {
        throw std::runtime_error("the first line of " + file.string() + " is longer than 64 KiB");
    }
    if (text.empty()) {
        throw std::runtime_error("the first line of " + file.string() + " is empty");
    }
    return text;
}

}  // namespace server
