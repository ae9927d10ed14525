/*
 * Runs the menu's daily button: it keeps the label and visibility current and decides what a press
 * leads to. Update mirrors Follow and lets Refresh redraw the label when the account or day
 * changes. Press and the flag left by "Try again" both end in Open, which shows the stored result
 * if today has been played and otherwise prepares the shared state and preferences for a solo quiz
 * before loading its scene.
 */
#include "menus/DailyQuizButton.h"

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/ui/Text.h"
#include "menus/DailyQuiz.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/TopicProgress.h"
#include "online/GetNameScript.h"
#include "online/NetworkManagerDuringQuiz.h"

namespace tallyra {

void DailyQuizButton::Click() {
    if (audio != nullptr && BriefCaseSound) {
        audio->PlayOneShot(BriefCaseSound);
    }
}

void DailyQuizButton::Start() {
    engine::CheckWired(GetObject(), "DailyQuizButton",
                       {{"Button", Button},
                        {"Label", Label},
                        {"Panel", Panel},
                        {"ResultText", ResultText},
                        {"Follow", Follow},
                        {"LoadingPanel", LoadingPanel},
                        {"audio", audio}});
    // An empty key matches no account's record, so the Update that follows is sure to draw the
    // label.
    shownKey_.clear();
    Update();
    bool& press = GetApp().Statics<DailyQuiz::Shared>().pressOnMenu;
    if (press) {
        // The reference points into state that outlives the scene, so the flag is cleared before
        // Open; otherwise every later visit to the menu would press the button again. This path
        // makes no click sound.
        press = false;
        Open();
    }
}

// The label follows the account (a login may come while the menu shows) and the day.
void DailyQuizButton::Refresh() {
    engine::App& app = GetApp();
    const std::string key = TopicProgress::AccountKey(app, "DailyQuiz");
    const long long today = DailyQuiz::Today(app);
    // The record is loaded and parsed only when one of the two changes, not every frame. A new
    // score under the same key and day doesn't redraw the label by itself; the next Start does.
    if (key == shownKey_ && today == shownDay_) {
        return;
    }
    shownKey_ = key;
    shownDay_ = today;
    if (Label != nullptr) {
        Label->text = DailyRecord::ButtonLabel(DailyRecord::Load(app).StreakOn(today));
    }
}

void DailyQuizButton::Update() {
    // With no Follow wired, the button is simply shown.
    const bool shown = Follow == nullptr || Follow->ActiveInHierarchy();
    if (Button != nullptr && Button->ActiveSelf() != shown) {
        Button->SetActive(shown);
    }
    Refresh();
}

void DailyQuizButton::Press() {
    Click();
    Open();
}

void DailyQuizButton::Open() {
    engine::App& app = GetApp();
    // Read once and used for both the check and the quiz's day, so midnight can't fall between
    // them.
    const long long today = DailyQuiz::Today(app);
    const DailyRecord record = DailyRecord::Load(app);
    // A played day ends here, before any shared state or preference is touched, so looking at the
    // result leaves the stored mode and category alone.
    if (record.PlayedOn(today)) {
        if (ResultText != nullptr) {
            ResultText->text = DailyRecord::ResultLine(record.Score(), record.StreakOn(today));
        }
        if (Panel != nullptr) {
            Panel->SetActive(true);
        }
        return;
    }
    app.Statics<DailyQuiz::Shared>().day = today;
    // Clears what an earlier multiplayer game may have left set, and the next statement gives the
    // quiz the name shown on the menu.
    app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = false;
    app.Statics<GetNameScript::Shared>().Username =
        app.Statics<GameControllerMainMenu::Shared>().mainMenuPlayerName;
    if (LoadingPanel != nullptr) {
        LoadingPanel->SetActive(true);
    }
    // Mode and category are both written before the load, since the quiz reads them when it
    // starts.
    app.GetPrefs().SetString("GameMode", "Solo");
    app.GetPrefs().SetString("SelectedCategory", std::string(DailyQuiz::kCategory));
    app.GetSceneManager().LoadScene("Level1");
}

void DailyQuizButton::Close() {
    // A panel that is already hidden is left alone, so a repeated close makes no sound.
    if (Panel != nullptr && Panel->ActiveSelf()) {
        Click();
        Panel->SetActive(false);
    }
}

}  // namespace tallyra
