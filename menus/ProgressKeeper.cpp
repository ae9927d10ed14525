/*
 * Enters the finished quiz into the stored topic progress, and a daily quiz into the daily record
 * too, then shows the new-best sign if a best was beaten. Each record is loaded, added to and
 * saved in one go at Start. The class-level copy of the asked questions tells a quiz already
 * counted from a new one.
 */
#include "menus/ProgressKeeper.h"

#include <algorithm>

#include "engine/App.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "menus/DailyQuiz.h"
#include "menus/TopicProgress.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "quiz/MultiPlayerGameController.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

void ProgressKeeper::Start() {
    engine::App& app = GetApp();
    if (NewBest != nullptr) {
        NewBest->SetActive(false);
    }
    const auto& results = app.Statics<MultiPlayerGameController::Shared>();
    std::vector<AskedQuestion>& kept = app.Statics<Shared>().kept;
    // Without this check, starting again with the same results would count one quiz twice.
    // Returning here also leaves the sign hidden.
    if (results.Asked.empty() || results.Asked == kept) {
        return;
    }
    kept = results.Asked;
    const int right = static_cast<int>(std::count_if(results.Asked.begin(), results.Asked.end(),
                                                     [](const AskedQuestion& q) { return q.right; }));
    const bool duel = app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate;
    // A duel is filed under its own mode, because the preference holds an offline choice.
    const std::string mode = duel ? "Online" : app.GetPrefs().GetString("GameMode", "Solo");
    TopicProgress progress = TopicProgress::Load(app);
    const bool beaten =
        progress.Add(app.GetPrefs().GetString("SelectedCategory"), mode, results.Player1Score, right,
                     static_cast<int>(results.Asked.size()), TopicProgress::Today(app));
    progress.Save(app);
    // The first daily quiz of its day counts for the day and its run; a try again that day does not.
    if (!duel && app.GetPrefs().GetString("SelectedCategory") == DailyQuiz::kCategory) {
        const long long day = app.Statics<DailyQuiz::Shared>().day;
        DailyRecord daily = DailyRecord::Load(app);
        // The record is saved before the board is told, so a second play that day neither adds to
        // the run nor sends another score.
        if (!daily.PlayedOn(day)) {
            daily.Add(day, results.Player1Score);
            daily.Save(app);
            // Logged in, the day's board is given the score too, under the day's own statistic.
            FacebookAndPlayFabManager& manager = FacebookAndPlayFabManager::Instance(app);
            if (manager.IsLoggedOnFacebook) {
                manager.UpdateStat(DailyQuiz::BoardName(day), results.Player1Score);
            }
        }
    }
    if (NewBest != nullptr) {
        NewBest->SetActive(beaten);
    }
}

}  // namespace tallyra
