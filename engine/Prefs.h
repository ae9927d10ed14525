#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

enum class PrefKind { Text, Int, Float };

// The persistent preference store: texts, 32-bit integers and 32-bit floats by key.
//
// Everything lives in one JSON file, "prefs.json" in the data folder, rewritten on every change through a
// temporary file and a rename, so a crash leaves either the old or the new file, never half of one. At start
// a file that is not JSON, holds a value of another kind, is cut short or is larger than 1 MiB is logged and
// renamed aside ("prefs.json.bad", "prefs.json.bad.1", ...: kept, never deleted), and the store starts
// empty. Reading a key that is absent or holds another kind gives the reader's own default. A value that
// cannot be saved (an unwritable folder) is logged and kept for this run.
class Prefs {
public:
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;
    static constexpr std::string_view kFileName = "prefs.json";

    // Reads `folder`/prefs.json when there is one.
    Prefs(std::filesystem::path folder, Log& log);

    std::string GetString(std::string_view key, std::string_view defaultValue) const;
    std::string GetString(std::string_view key) const { return GetString(key, ""); }
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;

    void SetString(std::string_view key, std::string value);
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);

    bool HasKey(std::string_view key) const;
    // The kind of value the key holds, if any.
    std::optional<PrefKind> KindOf(std::string_view key) const;
    // Removes every key (and writes the empty store).
    void DeleteAll();

    const std::filesystem::path& FilePath() const { return file_; }

private:
    using Value = std::variant<std::string, std::int32_t, float>;

    void Load();
    void SetAside(const std::string& reason);
    void Save();
    void Set(std::string_view key, Value value);
    const Value* Find(std::string_view key) const;

    std::filesystem::path file_;
    Log& log_;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
