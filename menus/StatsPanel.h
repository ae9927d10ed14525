#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
class ScrollRect;
class Text;
}  // namespace engine

namespace tallyra {

// The main menu's "Your stats": the player's totals, their best topics and the last quizzes (date, topic,
// mode, score) from TopicProgress, on a panel over the menu that Escape or its back button closes. Its
// button and the high-score line show with the menu's main set of buttons (they follow `Follow`).
class StatsPanel : public engine::Component {
public:
    // One row of the last quizzes at the end of `rows`, numbered from 1: date, topic, mode and score.
    struct Row {
        engine::Text* date = nullptr;
        engine::Text* topic = nullptr;
        engine::Text* mode = nullptr;
        engine::Text* score = nullptr;
    };
    using RowTemplate = std::function<Row(engine::Object& rows, int number)>;

    static constexpr int kBestTopics = 3;

    void Start() override;
    void Update() override;
    void Open();
    void Close();

    engine::Object* Panel = nullptr;
    engine::Text* TotalsText = nullptr;
    engine::Text* BestTopicsText = nullptr;
    engine::ScrollRect* RecentList = nullptr;
    engine::Object* RecentRows = nullptr;
    RowTemplate RowPrefab;
    // What a player calls a topic, by its category key.
    std::function<std::string(std::string_view)> TopicName;

    engine::Object* OpenButton = nullptr;
    engine::Text* HighScoreText = nullptr;
    engine::Object* Follow = nullptr;

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

private:
    void Fill();
    void Click();
    std::string Name(const std::string& key) const;
};

}  // namespace tallyra
