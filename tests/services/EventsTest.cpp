// Every analytics event of the game reaches the server as one select-content event with its label and
// number, in the order logged.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sdk/analytics/Analytics.h"
#include "services/AccountsTest.h"

namespace tallyra::test {
namespace {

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

TEST_F(AccountsTest, EveryEventReachesTheServerWithItsLabelAndNumberInOrder) {
    TempDir sender;
    AccountsDevice device(proxy, sender.Path(), /*recordAnalytics=*/false);
    auto& analytics = dynamic_cast<sdk::analytics::Analytics&>(device.app.Service<sdk::analytics::AnalyticsService>());
    for (const Event& event : kEvents) {
        device.Manager().FirebaseSelectEvent(event.label, event.number);
    }
    analytics.Flush();
    const std::string query = "/analytics/events?installation_id=" + analytics.InstallationId();
    nlohmann::json stored = nlohmann::json::array();
    for (int tries = 0; tries < 80 && stored.size() < std::size(kEvents); ++tries) {
        device.Settle(0.25);
        stored = world.Get(query)["events"];
    }
    ASSERT_EQ(stored.size(), std::size(kEvents));
    for (std::size_t i = 0; i < std::size(kEvents); ++i) {
        SCOPED_TRACE(kEvents[i].label);
        EXPECT_EQ(stored[i]["name"], "select_content");
        EXPECT_EQ(stored[i]["content_type"], kEvents[i].label);
        EXPECT_EQ(stored[i]["item_id"], kEvents[i].number);
    }
    EXPECT_EQ(analytics.QueuedCount(), 0u);
}

}  // namespace
}  // namespace tallyra::test
