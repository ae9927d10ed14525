#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// One App's log. Lines are kept in order so tests can read what the game said; they are also echoed to
// standard error (from Info up) and, when set, to a file. Safe to call from any thread.
class Log {
public:
    void Write(LogLevel level, std::string text);
    void Debug(std::string text) { Write(LogLevel::Debug, std::move(text)); }
    void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
    void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }

    // Also append every line to this file (the --log option); false when it cannot be opened.
    bool SetFile(const std::filesystem::path& path);
    void SetEcho(bool echo);

    std::vector<LogLine> Lines() const;
    // Whether any line contains the text.
    bool Contains(std::string_view text) const;
    // How many lines contain the text.
    int Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    std::ofstream file_;
    bool echo_ = true;
};

std::string_view LogLevelName(LogLevel level);

}  // namespace engine
