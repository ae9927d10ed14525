#pragma once

#include <deque>
#include <map>
#include <string>

namespace engine {
class App;
}

namespace tallyra {

// The player's progress, kept on the device in the preference store: per topic (category key) the quizzes
// played, the best score and the right answers over the questions asked, and the last quizzes with their
// date, topic, mode and score. Each account keeps its own record ("TopicProgress.<social user id>"); a
// player who is not logged in keeps the device's guest record ("TopicProgress").
class TopicProgress {
public:
    struct Topic {
        int played = 0;
        int best = 0;
        int right = 0;
        int asked = 0;
    };

    struct Quiz {
        std::string date;  // the day it was played, YYYY-MM-DD in UTC
        std::string topic;
        std::string mode;
        int score = 0;
    };

    static constexpr std::size_t kRecentQuizzes = 20;

    // The record of whoever plays on this device now.
    static TopicProgress Load(engine::App& app);
    void Save(engine::App& app) const;

    // Adds a quiz just played; true when the topic had been played before and the score beats its best.
    bool Add(const std::string& topic, const std::string& mode, int score, int right, int asked,
             const std::string& date);

    const Topic* Find(const std::string& topic) const;
    const std::map<std::string, Topic>& Topics() const { return topics_; }
    // The most recent quiz first.
    const std::deque<Quiz>& Recent() const { return recent_; }

    // Right answers over questions asked, as a whole percentage (0 when nothing was asked).
    static int Accuracy(int right, int asked);
    // What a topic's button says under its name: "Best 735 - 82%".
    static std::string Line(const Topic& topic);
    // The preference key of the record `base` for whoever plays on this device now: "<base>.<social user id>"
    // while logged in, else `base`.
    static std::string AccountKey(engine::App& app, const std::string& base);
    // Today in UTC by the game's wall clock (GameControllerMainMenu::Clock, which tests set), as YYYY-MM-DD.
    static std::string Today(engine::App& app);

private:
    std::string key_;
    std::map<std::string, Topic> topics_;
    std::deque<Quiz> recent_;
};

}  // namespace tallyra
