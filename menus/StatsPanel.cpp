/*
 * Loads a fresh TopicProgress at each Open, turns it into totals, a short ranking and rows of
 * recent quizzes, and then shows the panel. Nothing read from the record is kept between openings.
 * Apart from that, Update runs every frame to keep the open button and the high-score line in step
 * with Follow.
 */
#include "menus/StatsPanel.h"

#include <algorithm>
#include <vector>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "menus/TopicProgress.h"

namespace tallyra {

void StatsPanel::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

// Without a TopicName function the raw category key is shown.
std::string StatsPanel::Name(const std::string& key) const {
    return TopicName ? TopicName(key) : key;
}

void StatsPanel::Start() {
    engine::CheckWired(GetObject(), "StatsPanel",
                       {{"Panel", Panel},
                        {"TotalsText", TotalsText},
                        {"BestTopicsText", BestTopicsText},
                        {"RecentList", RecentList},
                        {"RecentRows", RecentRows},
                        {"OpenButton", OpenButton},
                        {"HighScoreText", HighScoreText},
                        {"Follow", Follow},
                        {"audio", audio}});
    if (HighScoreText != nullptr) {
        // Read once from a preference of its own, apart from the progress record; Open does not
        // refresh it.
        HighScoreText->text =
            "High score: " + std::to_string(GetApp().GetPrefs().GetInt("playerHighScore", 0));
    }
    // Sets the visibility at once instead of waiting for the first frame's Update.
    Update();
}

void StatsPanel::Update() {
    // With no Follow wired, both elements stay shown.
    const bool shown = Follow == nullptr || Follow->ActiveInHierarchy();
    for (engine::Object* object :
         {OpenButton, HighScoreText != nullptr ? &HighScoreText->GetObject() : nullptr}) {
        // Acts only on a change, so SetActive is not called again every frame.
        if (object != nullptr && object->ActiveSelf() != shown) {
            object->SetActive(shown);
        }
    }
}

void StatsPanel::Open() {
    if (Panel == nullptr) {
        return;
    }
    Click();
    Fill();
    Panel->SetActive(true);
    if (RecentList != nullptr) {
        // 1 is the top, so each opening begins at the newest quiz and not where the list was last
        // left.
        RecentList->SetVerticalNormalizedPosition(1);
    }
}

void StatsPanel::Close() {
    // A panel already closed makes no click.
    if (Panel != nullptr && Panel->ActiveSelf()) {
        Click();
        Panel->SetActive(false);
    }
}

// Filled anew at every opening: the player may have logged in or out since.
void StatsPanel::Fill() {
    const TopicProgress progress = TopicProgress::Load(GetApp());
    int played = 0;
    int right = 0;
    int asked = 0;
    int best = 0;
    // Copied out of the map, which is fixed in key order, so that the topics can be sorted by
    // score below.
    std::vector<std::pair<std::string, TopicProgress::Topic>> topics(progress.Topics().begin(),
                                                                     progress.Topics().end());
    for (const auto& [key, topic] : topics) {
        // While played is still 0 the topic's best is taken as it is and not compared with 0, so a
        // lone best of -20 shows as -20.
        best = played == 0 ? topic.best : std::max(best, topic.best);
        played += topic.played;
        right += topic.right;
        asked += topic.asked;
    }
    if (TotalsText != nullptr) {
        TotalsText->text = "Quizzes played: " + std::to_string(played) +
                           "\nAccuracy: " + std::to_string(TopicProgress::Accuracy(right, asked)) +
                           "%\nBest score: " + std::to_string(best);
    }
    // The best topics by their best score, then by accuracy.
    std::sort(topics.begin(), topics.end(), [](const auto& a, const auto& b) {
        // A best of 700 at 60% goes ahead of 650 at 90%; two topics on 700 are ordered by
        // accuracy. Topics equal in both may come in either order.
        if (a.second.best != b.second.best) {
            return a.second.best > b.second.best;
        }
        return TopicProgress::Accuracy(a.second.right, a.second.asked) >
               TopicProgress::Accuracy(b.second.right, b.second.asked);
    });
    if (BestTopicsText != nullptr) {
        std::string text;
        for (size_t i = 0; i < topics.size() && i < static_cast<size_t>(kBestTopics); ++i) {
            text +=
                (i > 0 ? "\n" : "") + Name(topics[i].first) + ": " + TopicProgress::Line(topics[i].second);
        }
        BestTopicsText->text = text.empty() ? "No quiz played yet" : text;
    }
    if (RecentRows == nullptr || !RowPrefab) {
        return;
    }
    // A copy, so the loop does not depend on what destroying a row does to the parent's list of
    // children.
    const std::vector<engine::Object*> old = RecentRows->Children();
    for (engine::Object* row : old) {
        row->Destroy();
        // Gone from the layout at once; destroyed at the end of the frame.
        row->SetActive(false);
    }
    int number = 0;
    for (const TopicProgress::Quiz& quiz : progress.Recent()) {
        // RowPrefab must fill all four texts of the row, as they are written without a check.
        const Row row = RowPrefab(*RecentRows, ++number);
        row.date->text = quiz.date;
        row.topic->text = Name(quiz.topic);
        row.mode->text = quiz.mode;
        row.score->text = std::to_string(quiz.score);
    }
    // Arranged last, when the old rows are inactive and the new ones have their text.
    if (auto* layout = RecentRows->GetComponent<engine::VerticalLayoutGroup>()) {
        layout->Arrange();
    }
}

}  // namespace tallyra
