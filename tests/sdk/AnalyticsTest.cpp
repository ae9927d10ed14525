/*
 * Runs the analytics client against a real server and reads back over HTTP what the server stored.
 * Events pass from LogSelectContent into a queue that is also kept in a file in the device's
 * directory, and leave the queue once they have gone out. A test therefore waits for QueuedCount
 * to reach 0 before it asks the server. The installation id ties the two sides together, as the
 * server's events are fetched by it.
 */
#include <fstream>
#include <nlohmann/json.hpp>

#include "sdk/SdkFixture.h"
#include "sdk/analytics/Analytics.h"
#include "support/FreePort.h"

namespace tallyra::test {
namespace {

using sdk::analytics::Analytics;

class AnalyticsTest : public SdkFixture {
protected:
    AnalyticsTest() { log.SetEcho(false); }

    // Asks the server directly, past the client under test. With no answer it returns a null
    // value, whose size is 0, so the size checks that follow fail before an element is read.
    nlohmann::json Stored(const std::string& installation) {
        httplib::Client client(server.Host(), server.HttpPort());
        auto answer = client.Get("/analytics/events?installation_id=" + installation);
        return answer ? nlohmann::json::parse(answer->body)["events"] : nlohmann::json();
    }

    const Analytics::Options fast{std::chrono::milliseconds(50), std::chrono::milliseconds(200)};
};

TEST_F(AnalyticsTest, EventsGoOutInBatchesInTheOrderMade) {
    Analytics analytics(log, Endpoint(), device.Path(), fast);
    for (int i = 0; i < 120; ++i) {
        analytics.LogSelectContent("Label " + std::to_string(i), std::to_string(i));
    }
    analytics.Flush();
    ASSERT_TRUE(RunUntil([&] { return analytics.QueuedCount() == 0; }));
    auto stored = Stored(analytics.InstallationId());
    ASSERT_EQ(stored.size(), 120u);
    // Event 7 must be at index 7 with "Label 7" and "7", so one lost, doubled or swapped event
    // shows up.
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(stored[i]["name"], "select_content");
        EXPECT_EQ(stored[i]["content_type"], "Label " + std::to_string(i));
        EXPECT_EQ(stored[i]["item_id"], std::to_string(i));
    }
}

TEST_F(AnalyticsTest, EventsMadeOfflineWaitOnDiskAndGoOutLaterOldestFirst) {
    std::string installation;
    RefusingLoopbackPort nobody;
    sdk::http::Endpoint dead;
    // The inner scope destroys the offline client before its file is read and before a second
    // client opens the same directory. Only what is on disk passes from one to the other.
    dead.port = nobody.Port();
    {
        Analytics offline(log, dead, device.Path(), fast);
        installation = offline.InstallationId();
        offline.LogSelectContent("Quick Start Button Click", "1");
        offline.LogSelectContent("During Quiz", "12");
        offline.LogSelectContent("Results Screen", "16");
        offline.Flush();
        // Longer than both times in fast (50 and 200 ms), so the client has had time to try the
        // dead port; the three events must still be queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(offline.QueuedCount(), 3u);
    }
    std::ifstream file(device.Path() / Analytics::kQueueFileName);
    int lines = 0;
    for (std::string line; std::getline(file, line);) {
        ++lines;
    }
    EXPECT_EQ(lines, 3);

    Analytics online(log, Endpoint(), device.Path(), fast);
    EXPECT_EQ(online.InstallationId(), installation) << "the installation keeps its id";
    ASSERT_TRUE(RunUntil([&] { return online.QueuedCount() == 0; }));
    auto stored = Stored(installation);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0]["item_id"], "1");
    EXPECT_EQ(stored[1]["item_id"], "12");
    EXPECT_EQ(stored[2]["item_id"], "16");

    online.SetAnalyticsCollectionEnabled(false);
    online.LogSelectContent("Results Screen", "16");
    // The queue was empty before this call, so a count of 0 straight after it shows the event was
    // dropped and not queued.
    EXPECT_EQ(online.QueuedCount(), 0u);
}

}  // namespace
}  // namespace tallyra::test
