// Runs the game program headless with scripts, as a person or another program would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as empty text, so a search in it finds nothing.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Each test has a fixture of its own and with it its own folder. Several Play calls in one test
// share the data folder, so values stored by one run are there for the next, while the script and
// error files are overwritten.
class Program : public ::testing::Test {
protected:
    tallyra::test::TempDir dir;

    // Runs the program to its end through the shell. Output comes through the pipe and errors go
    // to a file, which keeps the two apart. `extra` is pasted in as shell text, so a caller quotes
    // its own arguments: '' passes an empty one.
    Outcome Play(const std::string& script, const std::string& extra = "") {
        fs::path scriptFile = dir.Path() / "session.txt";
        // The unnamed stream is closed at the end of this statement, so the script is fully on
        // disk before the program starts.
        std::ofstream(scriptFile) << script;
        fs::path errFile = dir.Path() / "stderr.txt";
        std::string command = std::string(TALLYRA_BINARY_DIR) + "/app/tallyra --headless --data-dir " +
                              (dir.Path() / "data").string() + " --script " + scriptFile.string() + " " +
                              extra + " 2>" + errFile.string();
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        // Reads until the pipe closes. Stopping earlier could leave the program blocked on a full
        // pipe, or end it by closing the pipe under it.
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        int status = pclose(pipe);
        // The exit code has a meaning only after a normal exit. Otherwise the result is -1, which
        // equals no code the tests expect.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errFile)};
    }
};

TEST_F(Program, PlaysTheMainMenuFromAScript) {
    Outcome run = Play(
        "scene\ntype nameField Ada\nclick ContinueAsGuestButton\nprint welcomeTextGameObject\n"
        "set int Screenshots 3\nget int Screenshots\n",
        "--log " + (dir.Path() / "game.log").string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Six commands give three lines: scene, print and get write output, while type, click and set
    // are silent.
    EXPECT_EQ(run.out, "MainMenu\nwelcomeTextGameObject: Welcome: Ada\nScreenshots: 3\n");
    EXPECT_NE(ReadFile(dir.Path() / "game.log").find("Loaded scene MainMenu"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.Path() / "data" / "prefs.json"));
}

TEST_F(Program, AScriptErrorExitsNonZeroWithItsLine) {
    Outcome run = Play("scene\nclick quickStartButton\nscene\n");
    EXPECT_EQ(run.exitCode, 1);
    // The third command would print the scene again, so the single line shows that the script
    // stopped at the error. Script lines count from 1.
    EXPECT_EQ(run.out, "MainMenu\n");
    EXPECT_NE(run.err.find("line 2: 'quickStartButton' is hidden"), std::string::npos) << run.err;
}

TEST_F(Program, EscapeOnTheMainMenuQuitsTheGame) {
    Outcome run = Play("key Escape\nscene\n");
    EXPECT_EQ(run.exitCode, 0);
    // The scene command after the key prints nothing, because the game has already quit, and with
    // success.
    EXPECT_EQ(run.out, "");
}

TEST_F(Program, TheCommandLineSetsTheBackendTitleId) {
    const fs::path log = dir.Path() / "game.log";
    // Without a title id the login that the menu makes at the end of its first frame stops at once.
    Outcome run = Play("frames 2\n", "--title-id '' --log " + log.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(log).find("PlayFabTitleId is null."), std::string::npos);
    // A second log file, so that the message of the first run cannot be found in the search below.
    const fs::path again = dir.Path() / "again.log";
    run = Play("frames 2\n", "--title-id TALLYRA --log " + again.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(again).find("FB login Check"), std::string::npos);
    EXPECT_EQ(ReadFile(again).find("PlayFabTitleId is null."), std::string::npos);
}

TEST_F(Program, TheCommandLineSetsTheAdvertIds) {
    const fs::path log = dir.Path() / "game.log";
    // Without an application id the advert service is not initialised, and the unit's load says so.
    Outcome run = Play("frames 3\n", "--advert-app-id '' --interstitial-unit unit-7 --log " + log.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFile(log).find("Interstitial unit-7 failed to load: not initialised"), std::string::npos)
        << ReadFile(log);
    const fs::path again = dir.Path() / "again.log";
    // The counterpart run leaves out both advert options, and the failure must not appear.
    run = Play("frames 3\n", "--log " + again.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(again).find("failed to load: not initialised"), std::string::npos);
}

// The developer keys are a developer's: the menu's D deletes the stored values only with --developer.
TEST_F(Program, TheDeveloperKeysActOnlyWithDeveloper) {
    // The script stores the 40 itself, so the second run does not depend on what the first left in
    // the shared data folder.
    const std::string script =
        "set int playerHighScore 40\nclick ContinueAsGuestButton\nkey D\nget int playerHighScore\n";
    Outcome run = Play(script);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "playerHighScore: 40\n");
    run = Play(script, "--developer");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "playerHighScore: (absent)\n");
}

// Reads a script's output line by line, as a person would read the screen.
class Transcript {
public:
    explicit Transcript(const std::string& out) {
        std::istringstream in(out);
        // A final newline adds no empty line: "A\nB\n" gives two entries.
        for (std::string line; std::getline(in, line);) {
            lines_.push_back(line);
        }
    }

    // Past the end it gives a placeholder and does not move on, so a short output fails the
    // comparison with a readable text instead of reading outside the vector.
    std::string Next() { return at_ < lines_.size() ? lines_[at_++] : "(end of output)"; }
    // Next has already moved on when the message is built, so the number shown is that of the line
    // just read, counted from 1.
    void Expect(const std::string& line) { EXPECT_EQ(Next(), line) << "at output line " << at_; }
    // The number a line of that pattern (one group) shows.
    int Number(const std::string& pattern) {
        // Kept in a local because the match refers into this string. The pattern must cover the
        // whole line.
        const std::string line = Next();
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, std::regex(pattern))) << line << " at output line " << at_;
        // A mismatch is reported without ending the test. The match is then empty, and 0 stands in
        // for the number.
        return match.size() > 1 ? std::stoi(match[1]) : 0;
    }

    // A results screen after a quiz of ten questions: its counts, and the `participants` slots ranked by
    // score with the player, named `name`, once among them. Returns the player's score.
    int Results(int participants, const std::string& name = "Ada") {
        // Reads the lines in the order the script prints them: four for the result and counts,
        // four for the slots' visibility, then a name and a score for each participant. Two
        // participants make 12 lines, four make 16.
        Expect("Result");
        const int correct = Number("CorrectText: Correct: (\\d+)");
        const int wrong = Number("IncorrectText: Incorrect: (\\d+)");
        EXPECT_EQ(correct + wrong, 10);
        const int score = Number("ScoreTextPlayer1: Score: (-?\\d+)");
        for (int n = 1; n <= 4; ++n) {
            Expect("Position" + std::to_string(n) + ": " + (n <= participants ? "shown" : "hidden"));
        }
        int players = 0;
        // Starts at the largest int so that the first slot passes whatever its score. Equal
        // neighbours are allowed: 50, 50, 20 is in order.
        int above = std::numeric_limits<int>::max();
        for (int n = 1; n <= participants; ++n) {
            const std::string slot = "Position" + std::to_string(n);
            // Kept rather than checked at once, because the other participants' names are not
            // known here and the score line must be read before the two can be judged together.
            const std::string shown = Next();
            const int points = Number(slot + "ScoreText: Score: (-?\\d+)");
            EXPECT_LE(points, above) << slot;
            above = points;
            // With an empty name the line still ends in the colon and a space.
            if (shown == slot + "NameText: " + name) {
                ++players;
                EXPECT_EQ(points, score);
            }
        }
        EXPECT_EQ(players, 1);
        return score;
    }

    bool AtEnd() const { return at_ == lines_.size(); }

private:
    std::vector<std::string> lines_;
    size_t at_ = 0;
};

TEST_F(Program, PlaysTheWholeOfflineJourneyFromAScript) {
    Outcome run = Play(ReadFile(fs::path(TALLYRA_SOURCE_DIR) / "tests" / "scripts" / "journey.txt"));
    // Ends the test here on failure, since the output of a broken run would fail nearly every
    // check below.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Transcript screen(run.out);
    for (const char* line : {"MainMenu", "GameStartNamePanel: shown", "welcomeTextGameObject: Welcome: Ada",
                             "AdvertPanel: shown", "GameMode: Solo", "SelectedCategory: QuickStart"}) {
        screen.Expect(line);
    }
    const int first = screen.Results(1);
    const int second = screen.Results(1);
    // Only a score above the stored one (none: 0) is kept.
    const int best = std::max(first, second);
    // Scores of -3 and 5 leave 5 stored. With -3 and 0 nothing was above zero, so nothing was
    // stored and the value prints as absent.
    screen.Expect("playerHighScore: " + (best > 0 ? std::to_string(best) : std::string("(absent)")));
    for (const char* line :
         {"GameStartNamePanel: hidden", "welcomeTextGameObject: Welcome: Ada", "Categories"}) {
        screen.Expect(line);
    }
    // The quizzes from here on show two, two and four participants. A wrong count would shift the
    // reading of every later line.
    screen.Results(2);
    screen.Expect("Categories");
    screen.Expect("GameMode: Vs1");
    screen.Results(2);
    screen.Expect("MainMenu");
    screen.Results(4);
    screen.Expect("MainMenu");
    screen.Expect("quickStartButton: shown");
    // Catches surplus output, which the line-by-line checks alone would not notice.
    EXPECT_TRUE(screen.AtEnd()) << run.out;
}

TEST_F(Program, PlaysAWholeSoloQuizFromAScript) {
    Outcome run = Play(ReadFile(fs::path(TALLYRA_SOURCE_DIR) / "tests" / "scripts" / "solo-quiz.txt"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Transcript screen(run.out);
    for (const char* line : {"Remaining_Questions: 10/10", "Player2Panel: hidden", "ButtonB: no",
                             "Remaining_Questions: 9/10", "Remaining_Questions: 1/10"}) {
        screen.Expect(line);
    }
    // Started straight in the quiz, the player has no name.
    screen.Results(1, "");
    EXPECT_TRUE(screen.AtEnd()) << run.out;
}

}  // namespace
