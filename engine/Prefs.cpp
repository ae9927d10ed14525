/*
 * Keeps typed preferences in a map in memory and mirrors them to one JSON file. The constructor
 * loads the file once, and a file with any fault is moved aside whole, so the map holds either all
 * of its entries or none. Readers go through Find and never touch the disk. Writers go through Set
 * or DeleteAll, which change the map first and then have Save rewrite the complete file before
 * they return.
 */
#include "engine/Prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;

// Floats are kept as the shortest decimal that reads back as the same float, so the file stays readable
// ("0.4", not "0.4000000059604645"). JSON has no infinities or NaN: those are written as text.
json FloatToJson(float value) {
    // Both tests come before to_chars, whose "nan" or "inf" would otherwise pass through strtod
    // and end up as a JSON null.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the characters are copied into a string before
    // strtod reads them.
    return std::strtod(std::string(buffer, result.ptr).c_str(), nullptr);
}

// Accepts a number or one of the three words FloatToJson writes. A number beyond the float range,
// such as 1e39, is refused, because converting it would be undefined; a whole number such as 3 is
// accepted as 3.0.
std::optional<float> FloatFromJson(const json& value) {
    if (value.is_number()) {
        double number = value.get<double>();
        if (std::abs(number) > std::numeric_limits<float>::max()) {
            return std::nullopt;
        }
        return static_cast<float>(number);
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text == "nan")
            return std::numeric_limits<float>::quiet_NaN();
        if (text == "inf")
            return std::numeric_limits<float>::infinity();
        if (text == "-inf")
            return -std::numeric_limits<float>::infinity();
    }
    return std::nullopt;
}

std::optional<std::int32_t> IntFromJson(const json& value) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The unsigned test comes first because is_number_integer is also true for unsigned numbers,
    // and a huge one read as int64 would turn negative. 2147483647 passes here and 2147483648 is
    // refused.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(kMax) ? std::optional(static_cast<std::int32_t>(number))
                                                          : std::nullopt;
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        return number >= kMin && number <= kMax ? std::optional(static_cast<std::int32_t>(number))
                                                : std::nullopt;
    }
    return std::nullopt;
}

// One write may take just part of the text, so the loop goes on from the first byte not yet
// written. A call interrupted by a signal is repeated; on any other failure errno is left for Save
// to report.
bool WriteWhole(int fd, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

Prefs::Prefs(fs::path folder, Log& log) : file_(std::move(folder) / kFileName), log_(log) {
    Load();
}

void Prefs::Load() {
    std::error_code error;
    if (!fs::exists(file_, error)) {
        // A missing file is the normal first start: the store stays empty and nothing is logged.
        return;
    }
    auto size = fs::file_size(file_, error);
    if (error) {
        SetAside("cannot be read (" + error.message() + ")");
        return;
    }
    // The size is checked before reading, so an oversized file is not pulled into memory. Exactly
    // 1048576 bytes still passes.
    if (size > kMaxFileBytes) {
        SetAside("is larger than 1 MiB");
        return;
    }
    std::ifstream in(file_, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    if (!in) {
        SetAside("cannot be read");
        return;
    }
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw. Empty
    // text ends up here too.
    json document = json::parse(content.str(), nullptr, false);
    if (document.is_discarded()) {
        SetAside("is not JSON or is cut short");
        return;
    }
    // is_object has to be tested first, since value() throws on anything else. A missing version
    // reads as null and so differs from kFormatVersion.
    if (!document.is_object() || document.value("version", json()) != kFormatVersion ||
        !document.contains("values") || !document["values"].is_object()) {
        SetAside("is not a preference file of this game");
        return;
    }
    // Entries gather in a local map and reach values_ after the last one has passed, so a bad
    // entry halfway leaves nothing half loaded.
    std::map<std::string, Value, std::less<>> loaded;
    for (const auto& [key, entry] : document["values"].items()) {
        // An entry is an object with a single member whose name gives the kind, such as {"int":
        // 5}.
        bool good = entry.is_object() && entry.size() == 1;
        if (good && entry.contains("text") && entry["text"].is_string()) {
            // The conditions below test whether an optional holds a value, not the value itself,
            // so a stored 0 loads normally.
            loaded[key] = entry["text"].get<std::string>();
        } else if (auto integer = good && entry.contains("int") ? IntFromJson(entry["int"]) : std::nullopt) {
            loaded[key] = *integer;
        } else if (auto number =
                       good && entry.contains("float") ? FloatFromJson(entry["float"]) : std::nullopt) {
            loaded[key] = *number;
        } else {
            SetAside("holds a value of the wrong kind for the key '" + key + "'");
            return;
        }
    }
    values_ = std::move(loaded);
}

void Prefs::SetAside(const std::string& reason) {
    values_.clear();
    fs::path target = file_;
    target += ".bad";
    std::error_code error;
    // Looks for the first free name, because rename would replace an earlier file already set
    // aside. With .bad and .bad.1 taken, the result is .bad.2.
    for (int n = 1; fs::exists(target, error); ++n) {
        target = file_;
        target += ".bad." + std::to_string(n);
    }
    fs::rename(file_, target, error);
    if (error) {
        log_.Error("Prefs: " + file_.string() + " " + reason + " and could not be set aside (" +
                   error.message() + "); starting on defaults");
        return;
    }
    log_.Warning("Prefs: " + file_.string() + " " + reason + "; set aside as " + target.filename().string() +
                 "; starting on defaults");
}

void Prefs::Save() {
    json values = json::object();
    for (const auto& [key, value] : values_) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            // The kind is written beside the value, so the integer 1 and the float 1 come back as
            // what they were.
            values[key] = {{"text", *text}};
        } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
            values[key] = {{"int", *integer}};
        } else {
            values[key] = {{"float", FloatToJson(std::get<float>(value))}};
        }
    }
    json document = {{"version", kFormatVersion}, {"values", std::move(values)}};
    // Bytes that are not valid UTF-8 become replacement characters; the default handler would
    // throw in the middle of a save.
    std::string text = document.dump(1, ' ', false, json::error_handler_t::replace) + "\n";

    std::error_code ignored;
    fs::create_directories(file_.parent_path(), ignored);
    // The temporary file sits in the same folder, which keeps the rename within one file system,
    // where it replaces the old file in one step.
    fs::path temporary = file_;
    temporary += ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // fsync comes before the rename, so the new name cannot reach the disk ahead of the contents
    // it stands for.
    bool saved = fd >= 0 && WriteWhole(fd, text) && ::fsync(fd) == 0;
    // Taken now because the close and remove calls below may overwrite errno.
    int savedErrno = errno;
    if (fd >= 0 && ::close(fd) != 0) {
        saved = false;
    }
    if (saved && std::rename(temporary.c_str(), file_.c_str()) != 0) {
        saved = false;
        savedErrno = errno;
    }
    if (!saved) {
        fs::remove(temporary, ignored);
        log_.Error("Prefs: could not save " + file_.string() + ": " + std::strerror(savedErrno));
    }
}

const Prefs::Value* Prefs::Find(std::string_view key) const {
    // The map's std::less<> lets a string_view be looked up without building a string.
    auto found = values_.find(key);
    return found == values_.end() ? nullptr : &found->second;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Find(key);
    const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return text != nullptr ? *text : std::string(defaultValue);
}

std::int32_t Prefs::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const Value* value = Find(key);
    const auto* integer = value != nullptr ? std::get_if<std::int32_t>(value) : nullptr;
    return integer != nullptr ? *integer : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) const {
    const Value* value = Find(key);
    const auto* number = value != nullptr ? std::get_if<float>(value) : nullptr;
    return number != nullptr ? *number : defaultValue;
}

// The key's string is built just for a new key. Setting an existing key may also change its kind.
void Prefs::Set(std::string_view key, Value value) {
    auto found = values_.find(key);
    if (found != values_.end()) {
        found->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    Save();
}

void Prefs::SetString(std::string_view key, std::string value) {
    Set(key, std::move(value));
}
void Prefs::SetInt(std::string_view key, std::int32_t value) {
    Set(key, value);
}
void Prefs::SetFloat(std::string_view key, float value) {
    Set(key, value);
}

bool Prefs::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

std::optional<PrefKind> Prefs::KindOf(std::string_view key) const {
    const Value* value = Find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    // PrefKind lists its kinds in the order of Value's alternatives (text 0, int 1, float 2); the
    // two must be reordered together.
    return static_cast<PrefKind>(value->index());
}

void Prefs::DeleteAll() {
    values_.clear();
    Save();
}

}  // namespace engine
