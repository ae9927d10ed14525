/*
 * Posts a batch of two analytics events to a server of its own and reads them back by installation
 * id, checking their order, their fields and that another installation gets none of them.
 */
#include <gtest/gtest.h>

#include "server/Api.h"

namespace tallyra::test {
namespace {

using nlohmann::json;

TEST(AnalyticsServiceTest, ABatchOfSelectContentEventsIsStoredInOrder) {
    ServerProcess server;
    Api api(server);
    json batch = {{"installation_id", "0f3c9a1e-77aa-4b1e"},
                  {"events",
                   {{{"name", "select_content"},
                     {"content_type", "Quick Start Button Click"},
                     {"item_id", "1"},
                     {"time_ms", 1000}},
                    {{"name", "select_content"},
                     {"content_type", "Results Screen"},
                     {"item_id", "16"},
                     {"time_ms", 2000}}}}};
    Answer sent = api.Post("/analytics/events", batch);
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.json["accepted"], 2);
    json stored = api.Get("/analytics/events?installation_id=0f3c9a1e-77aa-4b1e").json["events"];
    // ASSERT and not EXPECT, because the lines below index into the list and mean nothing if an
    // entry is missing.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["content_type"], "Quick Start Button Click");
    EXPECT_EQ(stored[1]["item_id"], "16");
    EXPECT_EQ(stored[1]["time_ms"], 2000);
    // An id with no events answers an empty list, which also shows that the query filters by
    // installation.
    EXPECT_TRUE(api.Get("/analytics/events?installation_id=someone-else-1").json["events"].empty());
}

}  // namespace
}  // namespace tallyra::test
