/*
 * Keeps topic totals and a short quiz history as one JSON string in the preferences. Load chooses
 * the key by login state and remembers it, Add changes only memory, and Save writes under the
 * remembered key, so a new quiz needs Load, Add and Save in that order. Reading is lenient:
 * damaged parts become zero or empty, or are left out, while the rest is kept.
 */
#include "menus/TopicProgress.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/App.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

using nlohmann::json;

namespace {

// A missing field or one of another type, such as 12.5 or "12", reads as 0.
int Whole(const json& object, const char* field) {
    const auto found = object.find(field);
    return found != object.end() && found->is_number_integer() ? found->get<int>() : 0;
}

std::string Words(const json& object, const char* field) {
    const auto found = object.find(field);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string TopicProgress::AccountKey(engine::App& app, const std::string& base) {
    const auto& manager = FacebookAndPlayFabManager::Instance(app);
    // Both are needed: a login flag without an id would give the key a bare trailing dot.
    if (manager.IsLoggedOnFacebook && !manager.FacebookUserId.empty()) {
        return base + "." + manager.FacebookUserId;
    }
    return base;
}

TopicProgress TopicProgress::Load(engine::App& app) {
    TopicProgress progress;
    // Set before any early return, so an empty record can be saved too. A login between Load and
    // Save does not move the record to another account.
    progress.key_ = AccountKey(app, "TopicProgress");
    const std::string text = app.GetPrefs().GetString(progress.key_);
    if (text.empty()) {
        return progress;
    }
    // The false turns exceptions off: bad text gives a discarded value, which is not an object and
    // so ends in the warning below.
    const json record = json::parse(text, nullptr, false);
    if (!record.is_object()) {
        app.GetLog().Warning("The progress record " + progress.key_ + " is unreadable; it starts again");
        return progress;
    }
    if (const auto topics = record.find("topics"); topics != record.end() && topics->is_object()) {
        for (const auto& [key, topic] : topics->items()) {
            if (topic.is_object()) {
                progress.topics_[key] = {Whole(topic, "played"), Whole(topic, "best"), Whole(topic, "right"),
                                         Whole(topic, "asked")};
            }
        }
    }
    if (const auto recent = record.find("recent"); recent != record.end() && recent->is_array()) {
        for (const auto& quiz : *recent) {
            // The list is stored newest first, so stopping at the limit drops the oldest.
            if (quiz.is_object() && progress.recent_.size() < kRecentQuizzes) {
                progress.recent_.push_back(
                    {Words(quiz, "date"), Words(quiz, "topic"), Words(quiz, "mode"), Whole(quiz, "score")});
            }
        }
    }
    return progress;
}

void TopicProgress::Save(engine::App& app) const {
    json topics = json::object();
    for (const auto& [key, topic] : topics_) {
        topics[key] = {
            {"played", topic.played}, {"best", topic.best}, {"right", topic.right}, {"asked", topic.asked}};
    }
    json recent = json::array();
    for (const Quiz& quiz : recent_) {
        recent.push_back(
            {{"date", quiz.date}, {"topic", quiz.topic}, {"mode", quiz.mode}, {"score", quiz.score}});
    }
    const json record = {{"topics", topics}, {"recent", recent}};
    // The replace handler puts a substitution character for invalid UTF-8, where the default would
    // throw.
    app.GetPrefs().SetString(key_, record.dump(-1, ' ', false, json::error_handler_t::replace));
}

bool TopicProgress::Add(const std::string& topic, const std::string& mode, int score, int right, int asked,
                        const std::string& date) {
    // Creates a zeroed topic on its first quiz; played == 0 marks it as new in the next lines.
    Topic& kept = topics_[topic];
    // Must be worked out before best and played change. With a best of 700, a score of 735 gives
    // true and 700 gives false.
    const bool beaten = kept.played > 0 && score > kept.best;
    // A first score is taken as it is, so a negative one is not lifted to 0.
    kept.best = kept.played == 0 ? score : std::max(kept.best, score);
    kept.played += 1;
    kept.right += right;
    kept.asked += asked;
    recent_.push_front({date, topic, mode, score});
    while (recent_.size() > kRecentQuizzes) {
        recent_.pop_back();
    }
    return beaten;
}

const TopicProgress::Topic* TopicProgress::Find(const std::string& topic) const {
    const auto found = topics_.find(topic);
    // Points into the map, so it is good only as long as this TopicProgress lives.
    return found != topics_.end() ? &found->second : nullptr;
}

int TopicProgress::Accuracy(int right, int asked) {
    // Adding half of asked rounds to the nearest whole: 2 of 3 gives (200 + 1) / 3 = 67. 100LL
    // keeps the product from overflowing int.
    return asked > 0 ? static_cast<int>((100LL * right + asked / 2) / asked) : 0;
}

std::string TopicProgress::Line(const Topic& topic) {
    return "Best " + std::to_string(topic.best) + " - " + std::to_string(Accuracy(topic.right, topic.asked)) +
           "%";
}

std::string TopicProgress::Today() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[40];  // room for any three ints, so that no date is cut short
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

}  // namespace tallyra
