/*
 * Keeps an App's log lines in memory and copies them to standard error and a file as they are
 * written. Each public method that touches the shared state takes the same mutex, which is not
 * recursive, so none may call another while holding it.
 */
#include "engine/Log.h"

#include <iostream>

namespace engine {

namespace {
// Tests run for a long time; keep the newest lines only so a chatty game cannot grow without bound.
constexpr size_t kMaxKeptLines = 100000;
}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string text) {
    std::lock_guard lock(mutex_);
    // Debug lines skip standard error only; the file and the kept lines still get them.
    if (echo_ && level != LogLevel::Debug) {
        std::cerr << "[" << LogLevelName(level) << "] " << text << "\n";
    }
    if (file_.is_open()) {
        file_ << "[" << LogLevelName(level) << "] " << text << "\n";
        // Flushed per line, so the file is current even if the program dies right after.
        file_.flush();
    }
    if (lines_.size() >= kMaxKeptLines) {
        // Drops the oldest 50000 lines at once, so the costly shift happens rarely rather than on
        // every write at the limit.
        lines_.erase(lines_.begin(), lines_.begin() + kMaxKeptLines / 2);
    }
    lines_.push_back({level, std::move(text)});
}

bool Log::SetFile(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    // An open stream refuses a second open, so the old file is closed first; it stays closed when
    // the new one fails.
    file_.close();
    file_.open(path, std::ios::app);
    return file_.is_open();
}

void Log::SetEcho(bool echo) {
    std::lock_guard lock(mutex_);
    echo_ = echo;
}

std::vector<LogLine> Log::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Log::Contains(std::string_view text) const {
    return Count(text) > 0;
}

// Counts lines, not occurrences; an empty text matches every line.
int Log::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    for (const auto& line : lines_) {
        if (line.text.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

void Log::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
