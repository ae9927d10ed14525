// Runs the game program headless with scripts, as a person or another program would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

class Program : public ::testing::Test {
protected:
    tallyra::test::TempDir dir;

    Outcome Play(const std::string& script, const std::string& extra = "") {
        fs::path scriptFile = dir.Path() / "session.txt";
        std::ofstream(scriptFile) << script;
        fs::path errFile = dir.Path() / "stderr.txt";
        std::string command = std::string(TALLYRA_BINARY_DIR) + "/app/tallyra --headless --data-dir " +
                              (dir.Path() / "data").string() + " --script " + scriptFile.string() + " " +
                              extra + " 2>" + errFile.string();
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadFile(errFile)};
    }
};

TEST_F(Program, PlaysTheMainMenuFromAScript) {
    Outcome run = Play("scene\ntype nameField Ada\nclick ContinueAsGuestButton\nprint welcomeTextGameObject\n"
                       "set int Screenshots 3\nget int Screenshots\n",
                       "--log " + (dir.Path() / "game.log").string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "MainMenu\nwelcomeTextGameObject: Welcome: Ada\nScreenshots: 3\n");
    EXPECT_NE(ReadFile(dir.Path() / "game.log").find("Loaded scene MainMenu"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir.Path() / "data" / "prefs.json"));
}

TEST_F(Program, AScriptErrorExitsNonZeroWithItsLine) {
    Outcome run = Play("scene\nclick quickStartButton\nscene\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "MainMenu\n");
    EXPECT_NE(run.err.find("line 2: 'quickStartButton' is hidden"), std::string::npos) << run.err;
}

TEST_F(Program, EscapeOnTheMainMenuQuitsTheGame) {
    Outcome run = Play("key Escape\nscene\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
}

}  // namespace

TEST_F(Program, PlaysAWholeSoloQuizFromAScript) {
    Outcome run = Play(ReadFile(fs::path(TALLYRA_SOURCE_DIR) / "tests" / "scripts" / "solo-quiz.txt"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Remaining_Questions: 10/10\nPlayer2Panel: hidden\nButtonB: no\nRemaining_Questions: 9/10\n"
              "Remaining_Questions: 1/10\n");
}
