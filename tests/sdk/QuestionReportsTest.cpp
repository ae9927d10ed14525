/*
 * Checks that question reports wait on disk while the server cannot be reached and are delivered
 * later. One reporter sends to a port that refuses connections and is destroyed; a second one,
 * opened on the same device folder but with the real server's address, must find and send what the
 * first left. The server's own reports command then shows what arrived.
 */
#include <fstream>

#include "sdk/SdkFixture.h"
#include "sdk/analytics/Analytics.h"
#include "sdk/analytics/QuestionReports.h"
#include "support/FreePort.h"

namespace tallyra::test {
namespace {

using sdk::analytics::QuestionReports;

class QuestionReportsTest : public SdkFixture {
protected:
    QuestionReportsTest() { log.SetEcho(false); }
    // Both times are shorter than the 300 ms pauses in the test.
    const sdk::analytics::DiskQueue::Options fast{std::chrono::milliseconds(50),
                                                  std::chrono::milliseconds(200)};
};

// Reports made while the server cannot be reached wait on disk through a restart of the device, then go
// out once each, under the installation's id that analytics uses too.
TEST_F(QuestionReportsTest, ReportsMadeOfflineOutliveARestartAndArriveOnce) {
    RefusingLoopbackPort nobody;
    sdk::http::Endpoint dead;
    dead.port = nobody.Port();
    {
        // The block destroys this reporter before the next one opens the same folder, which plays
        // the part of the restart.
        QuestionReports offline(log, dead, device.Path(), fast);
        offline.Report({"geeology", "12", "wrong_answer", "Should be basalt"});
        offline.Report({"physics", "3", "typo", ""});
        offline.Flush();
        // Leaves time for sending to be tried and to fail. Both reports must still be queued after
        // that.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(offline.QueuedCount(), 2u);
    }
    QuestionReports online(log, Endpoint(), device.Path(), fast);
    EXPECT_EQ(online.QueuedCount(), 2u);
    online.Flush();
    ASSERT_TRUE(RunUntil([&] { return online.QueuedCount() == 0; }));
    // The queue is already empty. The pause gives a second delivery the time to show up in the
    // counts below.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A report without a text of its own is listed by its kind alone, with no colon after it.
    EXPECT_EQ(server.CommandOutput({"reports"}),
              "geeology row 12: 1 report\n"
              "  wrong_answer: Should be basalt\n"
              "physics row 3: 1 report\n"
              "  typo\n");
    sdk::analytics::Analytics analytics(log, Endpoint(), device.Path(), fast);
    std::ifstream kept(device.Path() / sdk::analytics::Analytics::kInstallationFileName);
    std::string id;
    std::getline(kept, id);
    EXPECT_EQ(analytics.InstallationId(), id);
}

}  // namespace
}  // namespace tallyra::test
