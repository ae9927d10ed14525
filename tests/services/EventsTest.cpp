// Every analytics event of the game: logged by the press or the screen that names it, with its label and
// number, and reaching the server as one select-content event in the order logged.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/Prefs.h"
#include "online/Lobby2ManagerScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "quiz/MultiPlayerGameController.h"
#include "sdk/analytics/Analytics.h"
#include "services/AccountsTest.h"

namespace tallyra::test {
namespace {

// The number is kept as text because that is how it is passed to the manager and how item_id is
// compared.
struct Event {
    const char* label;
    const char* number;
};

// Number by label, as the screens log them.
const Event kEvents[] = {
    {"Quick Start Button Click", "1"},
    {"Game Modes Button Click", "2"},
    {"Solo button Click", "3"},
    {"VS1ButtonClick", "4"},
    {"VS4ButtonClick", "5"},
    {"MultiPlayerButtonClick", "6"},
    {"RateUsButtonClicked Main Menu", "7"},
    {"LeaderBoardButtonClicked", "8"},
    {"PrivacyPolicyButtonClicked", "9"},
    {"FasebookShareButton", "10"},
    {"During Quiz", "12"},
    {"During quiz with Multiplayer player count == 1", "13"},
    {"During quiz with Multiplayer player count == 2", "14"},
    {"During quiz with Multiplayer player count == 0", "15"},
    {"Results Screen", "16"},
    {"Multiplayer Results with playerCountAtLevelExecution is 2", "17"},
    {"Multiplayer Results with playerCountAtLevelExecution is 0", "18"},
    {"Single Player Results Screen", "19"},
    {"Multiplayer Results with playerCountAtLevelExecution is 1", "20"},
    {"Results Try Again Button Clicked", "21"},
    {"Results Offline Main Menu Button Clicked", "22"},
    {"Results Online Main Menu Button Clicked", "23"},
    {"RateUs Result Button Clicked", "24"},
    {"Change Topic Button Click", "240"},
    {"Facebook Share Button Click", "25"},
    {"Categories Menu", "26"},
    {"Categories Main Menu Button Click", "52"},
    {"Biology Category Button Click", "27"},
    {"Biotechnology Category Button Click", "28"},
    {"Botany Category Button Click", "29"},
    {"Chemistry Category Button Click", "30"},
    {"Computer Science Category Button Click", "31"},
    {"Space and Universe Category Button Click", "32"},
    {"General Knowledge Category Button Click", "33"},
    {"General Science Category Button Click", "34"},
    {"Geology Category Button Click", "35"},
    {"Logic and IQ Category Button Click", "36"},
    {"Mathematics Category Button Click", "37"},
    {"Physics Category Button Click", "38"},
    {"Zoology Category Button Click", "39"},
    {"United States Category Button Click", "40"},
    {"Australia Category Button Click", "41"},
    {"China Category Button Click", "42"},
    {"England Category Button Click", "43"},
    {"Germany Category Button Click", "44"},
    {"Greece Category Button Click", "45"},
    {"Velorian Category Button Click", "450"},
    {"Halloween Category Button Click", "46"},
    {"India Category Button Click", "47"},
    {"Japanese Category Button Click", "48"},
    {"Spain Category Button Click", "49"},
    {"World War 1 Category Button Click", "50"},
    {"World War 2 Category Button Click", "51"},
};

// The table is sent through the real analytics service and read back from the server, so this
// covers the way from the manager's call to the stored event. Which press or screen logs which
// event is left to the other test below.
TEST_F(AccountsTest, EveryEventReachesTheServerWithItsLabelAndNumberInOrder) {
    TempDir sender;
    // With recording switched off the device carries the real service. The cast below is to a
    // reference, so if another implementation were installed it would throw instead of yielding
    // null.
    AccountsDevice device(proxy, sender.Path(), /*recordAnalytics=*/false);
    auto& analytics =
        dynamic_cast<sdk::analytics::Analytics&>(device.app.Service<sdk::analytics::AnalyticsService>());
    for (const Event& event : kEvents) {
        device.Manager().FirebaseSelectEvent(event.label, event.number);
    }
    // The flush comes after the last event is logged, so the whole table is in the queue by then.
    analytics.Flush();
    // Asking by installation id keeps events of other devices, such as the fixture's own phone,
    // out of the answer.
    const std::string query = "/analytics/events?installation_id=" + analytics.InstallationId();
    nlohmann::json stored = nlohmann::json::array();
    // Up to 80 rounds of 0.25 seconds, 20 seconds in all, ending as soon as enough events are
    // stored. Each round replaces the list with the server's full answer, so nothing is counted
    // twice by the polling itself.
    for (int tries = 0; tries < 80 && stored.size() < std::size(kEvents); ++tries) {
        device.Settle(0.25);
        stored = world.Get(query)["events"];
    }
    // An event that was lost or stored twice shows here as a wrong count. Stopping at that point
    // also keeps the indexing below within the stored array.
    ASSERT_EQ(stored.size(), std::size(kEvents));
    // The order is that of the table, not of the numbers: "240" stands between "24" and "25", and
    // "52" comes before "27". An event stored out of turn therefore fails at its own label.
    for (std::size_t i = 0; i < std::size(kEvents); ++i) {
        SCOPED_TRACE(kEvents[i].label);
        EXPECT_EQ(stored[i]["name"], "select_content");
        EXPECT_EQ(stored[i]["content_type"], kEvents[i].label);
        EXPECT_EQ(stored[i]["item_id"], kEvents[i].number);
    }
    // Events that have reached the server must also have left the device's queue, or they would be
    // waiting to be sent again.
    EXPECT_EQ(analytics.QueuedCount(), 0u);
}

using EventList = std::vector<sdk::analytics::RecordingAnalytics::Event>;

// The class-level state a quiz or a results screen starts from: a finished offline quiz, or a duel when
// `online`, with the lobby's player count.
void QuizFrom(AccountsDevice& phone, bool online, int playerCount) {
    // Both values are set on every call, so a case never depends on what a device starts with.
    // They have to be in place before the scene is loaded, because the events expected from
    // opening it depend on them.
    phone.app.Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate = online;
    phone.app.Statics<Lobby2ManagerScript::Shared>().playerCountAtLevelExecution = playerCount;
}

// The frames after the load give the scene's components time to start, so that what the screen
// logs on opening is recorded by the time this returns.
void OpenScene(AccountsDevice& phone, const char* scene) {
    phone.player.Load(scene);
    phone.player.Frames(3);
}

// Each case brings a new device to a starting screen, clears the recorded events, performs one
// action and compares everything logged from then on. The small helpers below build those steps as
// functions, so that the table can combine them.
TEST_F(AccountsTest, EveryEventComesFromThePressOrTheScreenThatNamesIt) {
    using Act = std::function<void(AccountsDevice&)>;
    auto menu = [](AccountsDevice& d) { d.OpenMenu(); };
    // The inner function keeps only the pointer to the button's name. That is enough because the
    // names are string literals, which live as long as the program.
    auto press = [](const char* button) { return [button](AccountsDevice& d) { d.player.Click(button); }; };
    // Puts one more press after an existing step. The first step is copied into the result, so it
    // stays valid after this call has returned.
    auto then = [](Act first, const char* button) {
        return [first, button](AccountsDevice& d) {
            first(d);
            d.player.Click(button);
        };
    };
    // The preferences are written before the scene opens, as the quiz needs a mode and a category.
    // An online quiz is given "Vs1" whatever the count, so the count alone makes the difference
    // between the online cases.
    auto quiz = [](bool online, int count) {
        return [online, count](AccountsDevice& d) {
            d.app.GetPrefs().SetString("GameMode", online ? "Vs1" : "Solo");
            d.app.GetPrefs().SetString("SelectedCategory", "Velorian");
            QuizFrom(d, online, count);
            OpenScene(d, "Level1");
        };
    };
    // Unlike the quiz, the results screen is opened without setting a mode or a category.
    auto results = [](bool online, int count) {
        return [online, count](AccountsDevice& d) {
            QuizFrom(d, online, count);
            OpenScene(d, "Result");
        };
    };
    // For cases where opening the screen is itself the action: there is nothing to prepare, and
    // the opening events must be counted.
    auto nothing = [](AccountsDevice&) {};
    struct Case {
        const char* what;
        Act before;  // events logged here are not counted
        Act act;
        EventList events;
    };
    // The online quiz names the counts 0, 1 and 2; with 3 it logs only "During Quiz". Offline
    // results log "is 0" together with the single player event even when the count is 1, and that
    // count then adds its own event: results(false, 1) gives 16, 18, 19 and 20, in that order.
    const Case cases[] = {
        {"quick start", menu, press("quickStartButton"), {{"Quick Start Button Click", "1"}}},
        {"game modes", menu, press("gameModesButton"), {{"Game Modes Button Click", "2"}}},
        {"solo", then(menu, "gameModesButton"), press("SoloButton"), {{"Solo button Click", "3"}}},
        {"one opponent", then(menu, "gameModesButton"), press("VS1Button"), {{"VS1ButtonClick", "4"}}},
        {"three opponents", then(menu, "gameModesButton"), press("VS4Button"), {{"VS4ButtonClick", "5"}}},
        {"online play", menu, press("multiPlayerButton"), {{"MultiPlayerButtonClick", "6"}}},
        {"rate", menu, press("rateUs"), {{"RateUsButtonClicked Main Menu", "7"}}},
        {"leaderboard", menu, press("leaderBoard"), {{"LeaderBoardButtonClicked", "8"}}},
        {"privacy",
         then(menu, "aboutUs"),
         press("aboutUsPrivacyPolicyButton"),
         {{"PrivacyPolicyButtonClicked", "9"}}},
        {"share",
         [](AccountsDevice& d) { d.LogIn("ann@example.org"); },
         press("FasebookShareButton"),
         {{"FasebookShareButton", "10"}}},
        {"offline quiz", nothing, quiz(false, 0), {{"During Quiz", "12"}}},
        {"quiz with one player",
         nothing,
         quiz(true, 1),
         {{"During Quiz", "12"}, {"During quiz with Multiplayer player count == 1", "13"}}},
        {"quiz with two players",
         nothing,
         quiz(true, 2),
         {{"During Quiz", "12"}, {"During quiz with Multiplayer player count == 2", "14"}}},
        {"quiz not from the lobby",
         nothing,
         quiz(true, 0),
         {{"During Quiz", "12"}, {"During quiz with Multiplayer player count == 0", "15"}}},
        {"quiz with another count", nothing, quiz(true, 3), {{"During Quiz", "12"}}},
        {"results of a duel",
         nothing,
         results(true, 2),
         {{"Results Screen", "16"}, {"Multiplayer Results with playerCountAtLevelExecution is 2", "17"}}},
        {"results offline",
         nothing,
         results(false, 0),
         {{"Results Screen", "16"},
          {"Multiplayer Results with playerCountAtLevelExecution is 0", "18"},
          {"Single Player Results Screen", "19"}}},
        {"results of a lone lobby",
         nothing,
         results(false, 1),
         {{"Results Screen", "16"},
          {"Multiplayer Results with playerCountAtLevelExecution is 0", "18"},
          {"Single Player Results Screen", "19"},
          {"Multiplayer Results with playerCountAtLevelExecution is 1", "20"}}},
        {"try again",
         results(false, 0),
         press("TryAgainButton"),
         {{"Results Try Again Button Clicked", "21"}}},
        {"offline main menu",
         results(false, 0),
         press("OfflineMainMenuButton"),
         {{"Results Offline Main Menu Button Clicked", "22"}}},
        {"online main menu",
         results(true, 2),
         press("OnlineMainMenuButton"),
         {{"Results Online Main Menu Button Clicked", "23"}}},
        {"rate the results",
         results(false, 0),
         press("RateUsButton"),
         {{"RateUs Result Button Clicked", "24"}}},
        {"change topic",
         results(false, 0),
         press("changeTopicButton"),
         {{"Change Topic Button Click", "240"}}},
        {"share the results",
         results(false, 0),
         press("shareButton"),
         {{"Facebook Share Button Click", "25"}}},
        {"categories",
         nothing,
         [](AccountsDevice& d) { OpenScene(d, "Categories"); },
         {{"Categories Menu", "26"}}},
        {"categories main menu",
         [](AccountsDevice& d) { OpenScene(d, "Categories"); },
         press("MainMenuButton"),
         {{"Categories Main Menu Button Click", "52"}}},
        // Every category button's own event is played in the category screen's tests.
        {"a category",
         [](AccountsDevice& d) { OpenScene(d, "Categories"); },
         press("GeologyButton"),
         {{"Geology Category Button Click", "35"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir fresh;
        // This device keeps the default analytics, which record events in memory where they can be
        // cleared and compared. It is declared after its folder and so is destroyed before it.
        AccountsDevice device(proxy, fresh.Path());
        c.before(device);
        // Drops what the preparation logged. For "solo" the way there presses the game modes
        // button, which logs number 2; after the clear only number 3 may remain.
        device.Analytics().Clear();
        c.act(device);
        // The lists are compared whole, so a missing event, an extra one or a changed order fails
        // the case.
        EXPECT_EQ(device.Analytics().Events(), c.events);
    }
}

}  // namespace
}  // namespace tallyra::test
