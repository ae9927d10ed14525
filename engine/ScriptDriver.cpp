/*
 * Reads a script line by line and turns each command into calls on ScriptedPlayer, the preferences
 * or the scene manager. Run does the reading, numbering and error reporting; RunLine cuts the
 * comment, takes the command word and lets each branch consume its own arguments. The small
 * parsers work on string views that shrink from the front as words are taken, and report bad input
 * by throwing PlayerError, which Run turns into a message and exit code 1.
 */
#include "engine/ScriptDriver.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/App.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"

namespace engine {

namespace {

// The largest `frames` count one command may ask for (about a day at 60 Hz); more is a typo.
constexpr long long kMaxFrames = 6'000'000;

bool IsSpace(char c) {
    // The carriage return counts as space, so scripts with Windows line endings read the same.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A '#' that starts a word starts a comment; one inside a word (a text like "No#1") does not.
std::string_view StripComment(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '#' && (i == 0 || IsSpace(line[i - 1]))) {
            return line.substr(0, i);
        }
    }
    return line;
}

// Splits off the first word.
std::string_view NextWord(std::string_view& rest) {
    rest = Trim(rest);
    size_t end = 0;
    while (end < rest.size() && !IsSpace(rest[end])) ++end;
    std::string_view word = rest.substr(0, end);
    // Trimming what is left lets NoMore test for plain emptiness, while the spaces inside a text
    // survive: from "Name  a  b " the word is "Name" and the rest "a  b".
    rest = Trim(rest.substr(end));
    return word;
}

std::string_view NeedWord(std::string_view& rest, std::string_view what) {
    std::string_view word = NextWord(rest);
    if (word.empty()) {
        throw PlayerError("missing " + std::string(what));
    }
    return word;
}

void NoMore(std::string_view rest) {
    if (!rest.empty()) {
        throw PlayerError("unexpected '" + std::string(rest) + "' at the end of the line");
    }
}

double ParseNumber(std::string_view word) {
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be consumed, so "1.5s" fails at the 's'. from_chars also accepts "inf"
    // and "nan", which the finiteness test turns away, and reports "1e999" as out of range.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        throw PlayerError("'" + std::string(word) + "' is not a number");
    }
    return value;
}

long long ParseWhole(std::string_view word) {
    long long value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // A fraction such as "1.5" stops at the point and is refused, as is a value beyond long long.
    if (error != std::errc() || end != word.data() + word.size()) {
        throw PlayerError("'" + std::string(word) + "' is not a whole number");
    }
    return value;
}

std::string FormatFloat(float value) {
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f gives "0.1". It adds no terminator, hence the end pointer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatChannel(float value) {
    char buffer[32];
    // Three fixed decimals, so 0.5 prints as "0.500".
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

PrefKind ParseKind(std::string_view word) {
    if (word == "text")
        return PrefKind::Text;
    if (word == "int")
        return PrefKind::Int;
    if (word == "float")
        return PrefKind::Float;
    throw PlayerError("unknown preference kind '" + std::string(word) + "' (text, int or float)");
}

}  // namespace

ScriptDriver::ScriptDriver(App& app, std::ostream& out, std::ostream& err)
    : app_(app), player_(app), out_(out), err_(err) {}

int ScriptDriver::Run(std::istream& in) {
    std::string line;
    // Quitting is tested before reading, so no line after the command that quit the game is
    // consumed. Blank and comment lines count too, which keeps the reported number equal to the
    // line in the script.
    for (int number = 1; !app_.QuitRequested() && std::getline(in, line); ++number) {
        try {
            RunLine(line);
        } catch (const std::exception& error) {
            // Output already produced goes out before the error text, so a reader of both streams
            // sees them in order.
            out_.flush();
            err_ << "line " << number << ": " << error.what() << std::endl;
            return 1;
        }
        out_.flush();
    }
    return 0;
}

void ScriptDriver::RunLine(std::string_view line) {
    // The comment goes before the trim, so a line holding only a comment ends up empty and does
    // nothing.
    std::string_view rest = Trim(StripComment(line));
    std::string_view command = NextWord(rest);
    if (command.empty()) {
        return;
    }
    if (command == "load") {
        std::string_view scene = NeedWord(rest, "scene name");
        // As in the other branches that call it, NoMore precedes the action, so a line with
        // surplus words fails without having had an effect.
        NoMore(rest);
        player_.Load(scene);
    } else if (command == "until-scene") {
        std::string_view scene = NeedWord(rest, "scene name");
        std::string_view limit = NextWord(rest);
        NoMore(rest);
        double seconds = limit.empty() ? 60 : ParseNumber(limit);
        if (seconds < 0) {
            throw PlayerError("the time limit must not be negative");
        }
        player_.UntilScene(scene, seconds);
    } else if (command == "click") {
        std::string_view name = NeedWord(rest, "object name");
        NoMore(rest);
        player_.Click(name);
    } else if (command == "type") {
        std::string_view name = NeedWord(rest, "object name");
        // No NoMore here: the remainder, inner spaces included, is the text, and it may be empty.
        player_.Type(name, rest);
    } else if (command == "key") {
        std::string_view name = NeedWord(rest, "key name");
        NoMore(rest);
        // "Ctrl+A", "Shift+Tab": the keys before the last are held around it.
        std::vector<Key> keys;
        for (std::string_view left = name; !left.empty();) {
            // The search starts at 1 so that a '+' in first place is itself taken as a key name:
            // "Ctrl++" splits into "Ctrl" and "+", not into an empty part.
            const size_t plus = left.find('+', 1);
            const std::string_view part = left.substr(0, plus);
            left = plus == std::string_view::npos ? std::string_view() : left.substr(plus + 1);
            std::optional<Key> key = KeyFromName(part);
            if (!key || *key == Key::None) {
                throw PlayerError("unknown key '" + std::string(part) + "'");
            }
            keys.push_back(*key);
        }
        // NeedWord guarantees a non-empty name, so the loop ran at least once and back() has an
        // element.
        const Key pressed = keys.back();
        keys.pop_back();
        player_.Key(pressed, keys);
    } else if (command == "slide") {
        std::string_view name = NeedWord(rest, "object name");
        double value = ParseNumber(NeedWord(rest, "value"));
        NoMore(rest);
        player_.Slide(name, static_cast<float>(value));
    } else if (command == "wait") {
        double seconds = ParseNumber(NeedWord(rest, "seconds"));
        NoMore(rest);
        if (seconds < 0) {
            throw PlayerError("cannot wait a negative time");
        }
        player_.Wait(seconds);
    } else if (command == "frames") {
        long long count = ParseWhole(NeedWord(rest, "frame count"));
        NoMore(rest);
        // The range is checked on the wide type, before the cast to int below.
        if (count < 0 || count > kMaxFrames) {
            throw PlayerError("the frame count must be from 0 to " + std::to_string(kMaxFrames));
        }
        player_.Frames(static_cast<int>(count));
    } else if (command == "print") {
        std::string_view name = NeedWord(rest, "object name");
        NoMore(rest);
        out_ << name << ": " << player_.Text(name) << "\n";
    } else if (command == "shown") {
        std::string_view name = NeedWord(rest, "object name");
        NoMore(rest);
        out_ << name << ": " << (player_.Shown(name) ? "shown" : "hidden") << "\n";
    } else if (command == "tint") {
        std::string_view name = NeedWord(rest, "object name");
        NoMore(rest);
        Color c = player_.Tint(name);
        out_ << name << ": " << FormatChannel(c.r) << " " << FormatChannel(c.g) << " " << FormatChannel(c.b)
             << " " << FormatChannel(c.a) << "\n";
    } else if (command == "interactable") {
        std::string_view name = NeedWord(rest, "object name");
        NoMore(rest);
        out_ << name << ": " << (player_.Interactable(name) ? "yes" : "no") << "\n";
    } else if (command == "set") {
        PrefKind kind = ParseKind(NeedWord(rest, "preference kind"));
        std::string key(NeedWord(rest, "key"));
        Prefs& prefs = app_.GetPrefs();
        if (kind == PrefKind::Text) {
            prefs.SetString(key, std::string(rest));
        } else if (kind == PrefKind::Int) {
            long long value = ParseWhole(NeedWord(rest, "value"));
            NoMore(rest);
            // The value is parsed as long long so that 2147483648 is refused here instead of
            // wrapping in the cast.
            if (value < INT32_MIN || value > INT32_MAX) {
                throw PlayerError("the value does not fit a 32-bit integer");
            }
            prefs.SetInt(key, static_cast<std::int32_t>(value));
        } else {
            double value = ParseNumber(NeedWord(rest, "value"));
            NoMore(rest);
            prefs.SetFloat(key, static_cast<float>(value));
        }
    } else if (command == "get") {
        PrefKind kind = ParseKind(NeedWord(rest, "preference kind"));
        std::string key(NeedWord(rest, "key"));
        NoMore(rest);
        Prefs& prefs = app_.GetPrefs();
        out_ << key << ": ";
        // A key of another kind counts as absent: after "set int K 5", "get text K" prints
        // "(absent)".
        if (prefs.KindOf(key) != kind) {
            out_ << "(absent)";
        } else if (kind == PrefKind::Text) {
            out_ << prefs.GetString(key);
        } else if (kind == PrefKind::Int) {
            out_ << prefs.GetInt(key);
        } else {
            out_ << FormatFloat(prefs.GetFloat(key));
        }
        out_ << "\n";
    } else if (command == "scene") {
        NoMore(rest);
        out_ << app_.GetSceneManager().CurrentSceneName() << "\n";
    } else if (command == "screenshot") {
        // The path is the rest of the line, so it may contain spaces.
        std::string_view path = rest;
        if (path.empty()) {
            throw PlayerError("missing file path");
        }
        player_.Screenshot(std::string(path));
    } else {
        throw PlayerError("unknown command '" + std::string(command) + "'");
    }
}

}  // namespace engine
