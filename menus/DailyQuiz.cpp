/*
 * Derives the daily quiz from the day number alone and keeps the player's result and streak in the
 * preferences. DayOf turns a time into a day, which seeds the draw, names the board and dates the
 * record. A DailyRecord goes through Load, Add and Save in that order: Load also fixes the
 * preference key that Save writes to. Changes to the bank's order, its sets or the number of
 * generator calls change which questions a given day yields.
 */
#include "menus/DailyQuiz.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/TopicProgress.h"
#include "quiz/QuestionBank.h"

namespace tallyra {

namespace {

using nlohmann::json;

constexpr long long kSecondsPerDay = 86400;

// SplitMix64: a fixed, portable sequence from one 64-bit seed.
struct Mix {
    // Advanced by a constant on each call before the mixing; unsigned arithmetic wraps by
    // definition, so the sequence is the same everywhere.
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A whole number from 0 to count - 1; the bias of the remainder is far below anything a player sees.
    std::size_t Below(std::size_t count) { return static_cast<std::size_t>(Next() % count); }
};

}  // namespace

long long DailyQuiz::DayOf(std::time_t utc) {
    const long long seconds = static_cast<long long>(utc);
    // Integer division cuts towards zero, so negative times are rounded away from it by hand: -1
    // gives -(86400 / 86400) = -1, and -86401 gives -(172800 / 86400) = -2. Without this, the last
    // second of 1969 would fall on day 0.
    return seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
}

long long DailyQuiz::Today(engine::App& app) {
    return DayOf(app.Statics<GameControllerMainMenu::Clock>().now());
}

std::string DailyQuiz::DateOf(long long day) {
    const std::time_t at = static_cast<std::time_t>(day * kSecondsPerDay);
    std::tm parts{};
    // Broken down in UTC, not local time, so that a day has one name for all players: day 0 is
    // 1970-01-01.
    gmtime_r(&at, &parts);
    char text[40];  // room for any three ints, so that no date is cut short
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

std::string DailyQuiz::BoardName(long long day) {
    return "Daily-" + DateOf(day);
}

std::vector<DailyQuiz::Row> DailyQuiz::Draw(long long day) {
    // One key per set, in the bank's order ("QuickStart" plays Velorian's set again).
    std::vector<std::string_view> keys;
    std::vector<std::string_view> seen;
    for (const BankCategory& category : QuestionBank::Categories()) {
        // Two keys that share a file count as one set, and the first with statements stands for
        // it. Sets without statements are left out, so the remainder taken below never divides by
        // zero.
        if (std::find(seen.begin(), seen.end(), category.file) == seen.end() &&
            !QuestionBank::StatementsFor(category.key).empty()) {
            seen.push_back(category.file);
            keys.push_back(category.key);
        }
    }
    // The seed depends on nothing but the day; a negative day converts to a large unsigned value
    // and works as well.
    Mix mix{static_cast<std::uint64_t>(day) ^ 0x7A11A5DA11ULL};
    std::vector<Row> rows;
    // Ten different sets, each giving one question.
    while (rows.size() < static_cast<std::size_t>(kQuestions) && !keys.empty()) {
        // Two numbers are drawn per question, the set first and then the statement. Erasing the
        // used key keeps the others in order, so the next index means the same for every player.
        // With fewer than ten sets the result is shorter.
        const std::size_t pick = mix.Below(keys.size());
        const std::vector<std::string_view> statements = QuestionBank::StatementsFor(keys[pick]);
        rows.push_back({QuestionBank::SetFor(keys[pick]), statements[mix.Below(statements.size())]});
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(pick));
    }
    return rows;
}

DailyRecord DailyRecord::Load(engine::App& app) {
    DailyRecord record;
    record.key_ = TopicProgress::AccountKey(app, "DailyQuiz");
    const std::string text = app.GetPrefs().GetString(record.key_);
    if (text.empty()) {
        return record;
    }
    // With exceptions turned off, bad text gives a discarded value that isn't an object, so it
    // takes the same path as a missing or non-integer day.
    const json kept = json::parse(text, nullptr, false);
    if (!kept.is_object() || !kept.value("day", json()).is_number_integer()) {
        app.GetLog().Warning("The daily quiz record " + record.key_ + " is unreadable; it starts again");
        return record;
    }
    // The day is required, while an absent score or streak counts as 0.
    record.day_ = kept["day"].get<long long>();
    record.score_ = kept.value("score", 0);
    record.streak_ = kept.value("streak", 0);
    return record;
}

void DailyRecord::Save(engine::App& app) const {
    // Writes under the key found by Load, so a login between the two doesn't move the result to
    // the other account.
    const json kept = {{"day", day_}, {"score", score_}, {"streak", streak_}};
    app.GetPrefs().SetString(key_, kept.dump());
}

void DailyRecord::Add(long long day, int score) {
    // Computed before day_ is overwritten, as it compares with the previous day. After day 100
    // with a streak of 3, day 101 gives 4 and day 103 gives 1; adding day 100 again would also
    // give 1, so callers check PlayedOn first.
    streak_ = day_ != LLONG_MIN && day == day_ + 1 ? streak_ + 1 : 1;
    day_ = day;
    score_ = score;
}

int DailyRecord::StreakOn(long long today) const {
    // Yesterday's run still stands because today can yet be played: a streak of 3 from day 100
    // shows on days 100 and 101 and is 0 on day 102.
    return day_ != LLONG_MIN && (today == day_ || today == day_ + 1) ? streak_ : 0;
}

std::string DailyRecord::ButtonLabel(int streak) {
    return streak > 0 ? "Daily quiz - streak " + std::to_string(streak) : "Daily quiz";
}

std::string DailyRecord::ResultLine(int score, int streak) {
    return "Today's daily quiz: " + std::to_string(score) + " points.\nStreak: " + std::to_string(streak) +
           (streak == 1 ? " day" : " days") + ". Come back tomorrow!";
}

}  // namespace tallyra
