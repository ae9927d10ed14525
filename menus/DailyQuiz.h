#pragma once

#include <climits>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class App;
}

namespace tallyra {

// The daily quiz: the same ten questions, in the same order, for every player on the same UTC day, drawn
// from ten different topics of the bank. It plays as a solo quiz of the category key "Daily".
class DailyQuiz {
public:
    static constexpr int kQuestions = 10;
    static constexpr std::string_view kCategory = "Daily";

    // Per App: the day the daily quiz being played belongs to, fixed when the player starts it (a quiz that
    // runs past midnight still counts for the day it began).
    struct Shared {
        long long day = 0;
        // Set by "Try again" after a daily quiz: the menu, when it starts, presses its daily button as the
        // player would, which shows the day's result instead of playing the day's questions again.
        bool pressOnMenu = false;
    };

    // One row of the day's quiz: the set it comes from (its file name) and its insert statement.
    struct Row {
        std::string_view set;
        std::string_view statement;
    };

    // Whole UTC days since 1 January 1970 at `utc` (earlier instants count negative days).
    static long long DayOf(std::time_t utc);
    // Today's day by the game's wall clock (GameControllerMainMenu::Clock, which tests set).
    static long long Today(engine::App& app);
    // The day as YYYY-MM-DD.
    static std::string DateOf(long long day);
    // The statistic of the day's board on the backend: "Daily-YYYY-MM-DD".
    static std::string BoardName(long long day);
    // The day's rows, in the order they are asked. The draw uses its own generator, so every platform and
    // standard library draws alike.
    static std::vector<Row> Draw(long long day);
};

// The player's daily-quiz record on this device, per account like TopicProgress ("DailyQuiz.<social user
// id>", or the guest's "DailyQuiz"): the last day played, its score and the run of consecutive days.
class DailyRecord {
public:
    static DailyRecord Load(engine::App& app);
    void Save(engine::App& app) const;

    bool PlayedOn(long long day) const { return day_ == day; }
    // Adds the day's quiz; the run goes on from the day before, and starts again at 1 after a missed day.
    void Add(long long day, int score);
    // The run as it stands on `today`: 0 once a day has been missed.
    int StreakOn(long long today) const;
    int Score() const { return score_; }

    // What the menu's button says: "Daily quiz", or "Daily quiz - streak 3" while a run stands.
    static std::string ButtonLabel(int streak);
    // What a second try on the same day shows.
    static std::string ResultLine(int score, int streak);

private:
    std::string key_;
    long long day_ = LLONG_MIN;
    int score_ = 0;
    int streak_ = 0;
};

}  // namespace tallyra
