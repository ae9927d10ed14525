// A player reports a question from the answer review while the server cannot be reached; the report waits
// on the device and reaches the server, once, when it starts, and the operator's listing shows it.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/ui/InputField.h"
#include "menus/QuestionReportPanel.h"
#include "quiz/MultiPlayerGameController.h"
#include "sdk/analytics/QuestionReports.h"
#include "support/FreePort.h"
#include "support/GameApp.h"
#include "support/QuizPlay.h"
#include "support/ServerProcess.h"
#include "support/UntilAnswered.h"

namespace tallyra::test {
namespace {

// A file that does not exist fails to open, the first getline fails and the result is 0, so a
// queue never written and an emptied one count the same.
int Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        ++lines;
    }
    return lines;
}

TEST(QuestionReport, AReportMadeOfflineReachesTheServerOnceWhenItStarts) {
    // Settles the port number before a server listens on it. The game keeps this number in its
    // settings throughout, and Release below hands the same port to the server.
    RefusingLoopbackPort notYet;
    const int port = notYet.Port();
    GameSettings settings;
    settings.serverPort = port;
    GameApp game(540, 960, settings);
    game.StandIn("MainMenu", 0);
    ASSERT_NO_FATAL_FAILURE(
        PlayToResults(game, "Solo", "Geeology", [](int, const std::string&) { return "ButtonA"; }));
    // A reference into the app's shared state, not a copy. Its entries count from 0 while the
    // review's buttons count from 1, so ReviewReportButton1 reports asked[0].
    const auto& asked = game.app.Statics<MultiPlayerGameController::Shared>().Asked;
    ASSERT_FALSE(asked.empty());

    game.player.Click("ReviewAnswersButton");
    // Escape, or Cancel, drops a report begun; the review stays.
    game.player.Click("ReviewReportButton1");
    game.player.Click("ReportReason_typo");
    game.player.Key(engine::Key::Escape);
    EXPECT_FALSE(game.player.Shown("QuestionReportPanel"));
    EXPECT_TRUE(game.player.Shown("AnswerReviewPanel"));
    game.player.Click("ReviewReportButton1");
    game.player.Click("ReportCancelButton");
    // Neither abandoned report may have reached the queue file, or the single report expected
    // below would be two.
    EXPECT_EQ(Lines(game.dir.Path() / sdk::analytics::QuestionReports::kQueueFileName), 0);

    game.player.Click("ReviewReportButton1");
    ASSERT_TRUE(game.player.Shown("QuestionReportPanel"));
    EXPECT_FALSE(game.player.Interactable("ReportSendButton")) << "a report needs a reason";
    game.player.Click("ReportReason_wrong_answer");
    // More than the field takes: the 200 typed characters must be cut to kMaxNoteCharacters.
    game.player.Type("ReportNoteField", std::string(200, 'x'));
    EXPECT_EQ(game.player.Text("ReportNoteField"), std::string(QuestionReportPanel::kMaxNoteCharacters, 'x'));
    // Replaces the filler, so that the operator's listing can be compared with a short note.
    game.player.Element("ReportNoteField").GetComponent<engine::InputField>()->SetText("Should be basalt");
    game.player.Click("ReportSendButton");
    EXPECT_FALSE(game.player.Shown("QuestionReportPanel"));
    EXPECT_TRUE(game.player.Shown("AnswerReviewPanel"));
    EXPECT_EQ(game.player.Text("ReviewReportButton1"), "Reported");
    EXPECT_FALSE(game.player.Interactable("ReviewReportButton1"));
    // With no server yet, the report has to be on disk as one line, not just in memory.
    EXPECT_EQ(Lines(game.dir.Path() / sdk::analytics::QuestionReports::kQueueFileName), 1);

    notYet.Release();
    ServerProcess server({"--http-port", std::to_string(port)});
    // Flush and QueuedCount are called on the concrete class. The cast is unchecked, so it relies
    // on the app having registered a QuestionReports under this service.
    auto& reports = static_cast<sdk::analytics::QuestionReports&>(
        game.app.Service<sdk::analytics::QuestionReportService>());
    reports.Flush();
    // Flush may return before the server has answered, so the test waits for the queue to empty
    // before it asks for the listing.
    ASSERT_TRUE(UntilAnswered(
        game.app, [&] { return reports.QueuedCount() == 0; }, 60));
    const std::string expected =
        "geeology row " + asked[0].rowId + ": 1 report\n  wrong_answer: Should be basalt\n";
    EXPECT_EQ(server.CommandOutput({"reports"}), expected);

    // Nothing is sent twice: after more rounds, and after the server's restart, the one report stays one.
    reports.Flush();
    // The condition is never true, so this waits out its full time and gives a second send the
    // chance to show itself.
    UntilAnswered(
        game.app, [] { return false; }, 0.5);
    server.Stop();
    EXPECT_EQ(server.CommandOutput({"reports"}), expected);
    EXPECT_EQ(Lines(game.dir.Path() / sdk::analytics::QuestionReports::kQueueFileName), 0);
}

}  // namespace
}  // namespace tallyra::test
