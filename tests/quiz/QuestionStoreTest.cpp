/*
 * Exercises the quiz database from the packaged file to the question on screen. WorkingCopy::Place
 * puts a copy of the packaged database into a folder and returns its path, and a QuestionStore
 * opened on that path runs statements and returns rows. The tests cover good copies, then missing,
 * corrupt and foreign ones, and copies left behind by a killed process. Most use a temporary
 * folder and a log of their own; the broken-copy cases run a whole game instead, since there the
 * replacement has to happen during normal play.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/Log.h"
#include "engine/Prefs.h"
#include "quiz/QuestionStore.h"
#include "quiz/WorkingCopy.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"
#include "support/TempDir.h"

namespace tallyra {
namespace {

namespace fs = std::filesystem;

// The packaged table starts without rows, so a test sees only the rows it inserts itself.
class QuestionStoreTest : public ::testing::Test {
protected:
    fs::path PlaceCopy() {
        return WorkingCopy::Place(dir.Path(), TALLYRA_ASSETS_DIR, AssetPlatform::Desktop, nullptr, log);
    }

    // The order of these members matters. The store is built with the log, so the log comes first,
    // and destruction runs backwards: the store goes before the log it was given and before the
    // folder that holds its file.
    test::TempDir dir;
    engine::Log log;
    QuestionStore store{log};
};

TEST_F(QuestionStoreTest, StatementsAndQueriesRoundTripThroughThePackagedTable) {
    store.Open(PlaceCopy());
    store.ExecuteStatement("insert into quiz values('0', 'Q0?','a','b','c','d')");
    // The doubled quote is SQL escaping; the query below must give back It's with a single one.
    store.ExecuteStatement("insert into quiz values('1', 'It''s Q1?','a','b','c','d')");
    QueryResult result = store.ExecuteQuery("Select * From quiz");
    EXPECT_EQ(result.columns, (std::vector<std::string>{"Index_Number", "Question_Text", "Option_A",
                                                        "Option_B", "Option_C", "Option_D"}));
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.Text(1, "Question_Text"), "It's Q1?");
    // An unknown column reads as empty text and does not raise an error, so a misspelt column name
    // goes unnoticed by the caller.
    EXPECT_EQ(result.Text(1, "NoSuchColumn"), "");
    store.ExecuteStatement("Delete from quiz");
    EXPECT_TRUE(store.ExecuteQuery("SELECT * FROM quiz").rows.empty());
}

TEST_F(QuestionStoreTest, CellsKeepTheirStoredKindAndReadAsText) {
    store.Open(PlaceCopy());
    // One row holds a literal of each SQLite storage class: integer, real, text, null and blob.
    // The blob has the bytes 0x41 and 0x42, which read as the text AB.
    QueryResult result = store.ExecuteQuery("SELECT 42 AS i, 2.5 AS r, 'x' AS t, NULL AS n, x'4142' AS b");
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(result.Cell(0, "i")), 42);
    EXPECT_EQ(result.Text(0, "i"), "42");
    EXPECT_DOUBLE_EQ(std::get<double>(result.Cell(0, "r")), 2.5);
    EXPECT_EQ(result.Text(0, "t"), "x");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(result.Cell(0, "n")));
    EXPECT_EQ(result.Text(0, "n"), "");
    EXPECT_EQ(result.Text(0, "b"), "AB");
}

TEST_F(QuestionStoreTest, AStatementThatDoesNotCompileRaisesTheDatabasesMessage) {
    store.Open(PlaceCopy());
    try {
        store.ExecuteStatement("Delete from missing_table");
        // Reached only if nothing was thrown; without it the test would pass when the error is
        // missing.
        FAIL() << "expected a store error";
    } catch (const StoreError& error) {
        EXPECT_STREQ(error.what(), "no such table: missing_table");
    }
}

TEST_F(QuestionStoreTest, AStatementThatFailsWhileRunningRaisesCouldNotExecute) {
    store.Open(PlaceCopy());
    // Compiles, but fails when it runs.
    EXPECT_THROW(
        {
            try {
                // The lowest 64-bit integer has no positive counterpart, so abs() overflows while
                // the statement runs. It is written as a subtraction because SQLite would read
                // 9223372036854775808 as a real number, for which abs() succeeds.
                store.ExecuteStatement("SELECT abs(-9223372036854775807 - 1)");
            } catch (const StoreError& error) {
                EXPECT_STREQ(error.what(), "Could not execute SQL statement.");
                // The message is checked here, then the error is passed on so that the surrounding
                // EXPECT_THROW sees it. Swallowing it would make that check fail.
                throw;
            }
        },
        StoreError);
}

TEST_F(QuestionStoreTest, AFolderInPlaceOfTheWorkingCopyMakesTheStoreUnusable) {
    const fs::path path = dir.Path() / "quiz.db";
    fs::create_directory(path);  // a folder where the file should be
    store.Open(path);
    // Open itself does not throw for a bad path; the caller learns of the failure from Usable().
    EXPECT_FALSE(store.Usable());
}

TEST_F(QuestionStoreTest, AMissingWorkingCopyMakesTheStoreUnusable) {
    const fs::path missing = dir.Path() / "quiz.db";
    store.Open(missing);
    EXPECT_TRUE(log.Contains("ERROR: the file DB named " + missing.string()));
    store.ExecuteStatement("Delete from quiz");
    EXPECT_TRUE(store.ExecuteQuery("Select * From quiz").rows.empty());
    // One line for each of the two calls above: on an unusable store a statement does nothing and
    // a query gives an empty result, and neither throws.
    EXPECT_EQ(log.Count("ERROR: Can't execute the query, verify DB origin file"), 2);
}

TEST_F(QuestionStoreTest, ACorruptWorkingCopyFailsEachStatementWithoutCrashing) {
    const fs::path path = dir.Path() / "quiz.db";
    {
        // The inner scope closes the stream, so the text is in the file before the store opens it.
        std::ofstream out(path);
        out << "this is not a database, just some text that is long enough to look like a header";
    }
    store.Open(path);
    // Opening the corrupt file raises nothing; the error comes with the first statement and again
    // with the next one, unlike a missing file, where calls are only logged.
    EXPECT_THROW(store.ExecuteStatement("Delete from quiz"), StoreError);
    EXPECT_THROW(store.ExecuteQuery("Select * From quiz"), StoreError);
}

TEST(WorkingCopyTest, AnExistingCopyIsReusedEvenWhenThePackagedOneIsNewer) {
    test::TempDir dir;
    engine::Log log;
    const fs::path working =
        WorkingCopy::Place(dir.Path(), TALLYRA_ASSETS_DIR, AssetPlatform::Desktop, nullptr, log);
    {
        // The row marks this copy. The scope ends the store before Place runs again, and a fresh
        // copy of the packaged file would not have the row.
        QuestionStore older(log);
        older.Open(working);
        older.ExecuteStatement("insert into quiz values('0', 'Kept?','a','b','c','d')");
    }
    WorkingCopy::Place(dir.Path(), TALLYRA_ASSETS_DIR, AssetPlatform::Desktop, nullptr, log);
    QuestionStore store(log);
    store.Open(working);
    EXPECT_EQ(store.ExecuteQuery("SELECT * FROM quiz").Text(0, "Question_Text"), "Kept?");
}

// One way to spoil the working copy. The name becomes part of the test's name, and the reason must
// match the log text exactly.
struct BrokenCopy {
    const char* name;
    // Makes the working copy at the path.
    std::function<void(const fs::path&)> make;
    // What the log line gives as the reason.
    const char* reason;
};

void Write(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // when Write returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

class BrokenWorkingCopy : public ::testing::TestWithParam<BrokenCopy> {};

// A working copy that cannot serve the quiz is replaced from the packaged one, with a log line saying why,
// so the player gets questions again instead of an empty result at every start.
TEST_P(BrokenWorkingCopy, IsReplacedFromThePackagedOneAndTheQuizHasItsQuestions) {
    test::GameApp game;
    game.StandIn("Result", 3);
    const fs::path working = game.app.DataDir() / WorkingCopy::kFileName;
    // The copy has to be spoiled before Level1 is loaded, because loading the scene is what leads
    // to the check and the replacement.
    GetParam().make(working);
    game.app.GetPrefs().SetString("GameMode", "Solo");
    game.app.GetPrefs().SetString("SelectedCategory", "Velorian");
    game.player.Load("Level1");
    game.player.Frames(2);
    EXPECT_EQ(game.CurrentScene(), "Level1");
    EXPECT_EQ(game.player.Text("Remaining_Questions"), "10/10");
    EXPECT_EQ(test::RightAnswers("Velorian").count(game.player.Text("Question")), 1u);
    EXPECT_TRUE(game.app.GetLog().Contains("The working copy " + working.string() + " cannot be used (" +
                                           GetParam().reason + "); it is replaced with the packaged one"));
    // The replacement must be logged below error level: a single error line, from whatever source,
    // fails the case.
    for (const engine::LogLine& line : game.app.GetLog().Lines()) {
        EXPECT_NE(line.level, engine::LogLevel::Error) << "the store failed: " << line.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Copies, BrokenWorkingCopy,
    ::testing::Values(BrokenCopy{"Empty", [](const fs::path& path) { Write(path, ""); },
                                 "no such table: quiz"},
                      BrokenCopy{"NotADatabase",
                                 [](const fs::path& path) {
                                     Write(path,
                                           "this is not a database, just some text long enough for a header");
                                 },
                                 "file is not a database"},
                      BrokenCopy{"WithoutTheTable",
                                 [](const fs::path& path) {
                                     // The helper store has its own log, so its lines do not mix
                                     // with those of the game under test.
                                     engine::Log log;
                                     QuestionStore other(log);
                                     // A store refuses a missing file, but SQLite takes an empty
                                     // one as a database without tables, so this gives the next
                                     // statements something to build on.
                                     Write(path, "");
                                     other.Open(path);
                                     other.ExecuteStatement("create table scores (value text)");
                                 },
                                 "no such table: quiz"},
                      BrokenCopy{"WithAnotherTable",
                                 [](const fs::path& path) {
                                     engine::Log log;
                                     QuestionStore other(log);
                                     Write(path, "");
                                     other.Open(path);
                                     other.ExecuteStatement("create table quiz (Question_Text text)");
                                 },
                                 "the table quiz has 1 columns, not 6"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorkingCopyTest, AndroidFetchesThePackagedFileAndAFailedFetchLeavesNoCopy) {
    test::TempDir dir;
    engine::Log log;
    std::string askedFor;
    // Records the address it is asked for, then reports failure by returning nothing.
    auto failing = [&](const std::string& url) -> std::optional<std::string> {
        askedFor = url;
        return std::nullopt;
    };
    const fs::path working =
        WorkingCopy::Place(dir.Path(), TALLYRA_ASSETS_DIR, AssetPlatform::Android, failing, log);
    EXPECT_EQ(askedFor, "file://" + (fs::path(TALLYRA_ASSETS_DIR) / "quiz.db").string());
    // Place still returns the path after a failed fetch, but no empty or partial file may be
    // there, as it would pass for an existing copy next time.
    EXPECT_FALSE(fs::exists(working));

    auto fetching = [](const std::string& url) -> std::optional<std::string> {
        std::ifstream in(url.substr(std::string("file://").size()), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    // The result is not needed: the folder is the same, so the copy lands at the path returned by
    // the first call.
    WorkingCopy::Place(dir.Path(), TALLYRA_ASSETS_DIR, AssetPlatform::Android, fetching, log);
    QuestionStore store(log);
    store.Open(working);
    store.ExecuteStatement("insert into quiz values('0', 'Q?','a','b','c','d')");
    EXPECT_EQ(store.ExecuteQuery("SELECT * FROM quiz").rows.size(), 1u);
}

// A game killed while the store is open: the child writes through a store and exits without closing it,
// so its statements are left in the write-ahead log beside the working copy.
void WriteAndDie(const fs::path& workingCopy, int rows) {
    const pid_t child = fork();
    // ASSERT macros return from the function they are in, so a failure here ends this helper but
    // not the test that called it.
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::Log childLog;
        childLog.SetEcho(false);
        auto* store = new QuestionStore(childLog);
        store->Open(workingCopy);
        for (int i = 0; i < rows; ++i) {
            store->ExecuteStatement("insert into quiz values('" + std::to_string(i) +
                                    "', 'Q?','a','b','c','d')");
        }
        // _Exit runs no destructors and no exit handlers, so the database is not closed and SQLite
        // gets no chance to fold its log into the main file. It also keeps the child from going on
        // with the remaining tests.
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(QuestionStoreTest, StatementsOfAKilledGameAreInTheCopyAtTheNextStart) {
    const fs::path copy = PlaceCopy();
    WriteAndDie(copy, 3);
    store.Open(copy);
    // SQLite reads the write-ahead log left beside the file when it is opened again, so the three
    // committed rows are there.
    EXPECT_EQ(store.ExecuteQuery("SELECT * FROM quiz").rows.size(), 3u);
}

TEST_F(QuestionStoreTest, ANewCopyNeverReplaysTheLogOfTheCopyItReplaces) {
    const fs::path copy = PlaceCopy();
    WriteAndDie(copy, 3);
    // Makes sure the situation under test exists: without a leftover log the check at the end
    // would prove nothing.
    ASSERT_TRUE(fs::exists(copy.string() + "-wal"));
    // Only the database file goes; the log with the three rows stays beside it, where SQLite could
    // apply it to the new copy of the same name.
    fs::remove(copy);
    store.Open(PlaceCopy());
    EXPECT_TRUE(store.ExecuteQuery("SELECT * FROM quiz").rows.empty());
}

}  // namespace
}  // namespace tallyra
