#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One prepared statement of either store engine. Values are always bound, never spliced into the SQL
// text. Bind indexes start at 1 (`?` or `?N` in the SQL), column indexes at 0. Errors throw StorageError.
class Statement {
public:
    virtual ~Statement() = default;

    virtual Statement& Bind(int index, std::int64_t value) = 0;
    Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
    virtual Statement& Bind(int index, std::string_view text) = 0;
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
    virtual Statement& BindBlob(int index, std::span<const std::uint8_t> bytes) = 0;
    virtual Statement& BindNull(int index) = 0;

    // Steps once: true when a row is ready, false when the statement is done. The first step runs it.
    virtual bool Step() = 0;
    // Steps to the end, for statements that return no rows.
    void Run() {
        while (Step()) {
        }
    }
    // Ready for another round of binds and steps; clears the bindings.
    virtual void Reset() = 0;

    // A column of the current row. Int reads a boolean column as 0 or 1.
    virtual std::int64_t Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::vector<std::uint8_t> Blob(int column) const = 0;
    virtual bool IsNull(int column) const = 0;
};

}  // namespace server
