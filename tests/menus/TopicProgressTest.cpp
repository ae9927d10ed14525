// The player's progress per topic, kept on the device apart for each account: the category buttons' second
// line, "New best!" on the results, the main menu's high score and its stats panel.
#include <gtest/gtest.h>

#include <regex>

#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "menus/GameControllerMainMenu.h"
#include "quiz/QuestionBank.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/ServerWorld.h"
#include "services/TestLoginDialog.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"
#include "support/QuizPlay.h"
#include "support/ServerProcess.h"
#include "support/UntilAnswered.h"

namespace tallyra::test {
namespace {

const char* const kLetters[] = {"A", "B", "C", "D"};

class TopicProgressTest : public testing::Test {
protected:
    static GameSettings OnServer(const ServerProcess& server) {
        GameSettings settings;
        settings.serverHost = server.Host();
        settings.serverPort = server.HttpPort();
        return settings;
    }

    TopicProgressTest() {
        world.SignUp("Ada", "ada@example.org");
        world.SignUp("Bo", "bo@example.org");
        game.StandIn("Lobby2Scene", 4);
    }

    // A quiz of that topic and mode to its results, the first `right` questions answered right at once and
    // the others wrong; its score as the results show it.
    void Play(const std::string& key, const std::string& mode, int right, int* score) {
        const auto answers = RightAnswers(key);
        ASSERT_NO_FATAL_FAILURE(PlayToResults(game, mode, key, [&](int asked, const std::string& question) {
            for (const char* letter : kLetters) {
                if ((game.player.Text(std::string("Option") + letter) == answers.at(question)) ==
                    (asked < right)) {
                    return std::string("Button") + letter;
                }
            }
            return std::string("ButtonA");
        }));
        game.player.Frames(1);
        const std::string shown = game.player.Text("ScoreTextPlayer1");
        ASSERT_EQ(shown.rfind("Score: ", 0), 0u) << shown;
        *score = std::stoi(shown.substr(7));
    }

    static std::string Best(int score, int percent) {
        return "Best " + std::to_string(score) + " - " + std::to_string(percent) + "%";
    }

    // The topic's second line on the category screen, or "" when it shows none.
    std::string Line(const std::string& button) {
        if (game.CurrentScene() != "Categories") {
            game.player.Load("Categories");
            game.player.Frames(1);
        }
        const std::string name = button + "Progress";
        return game.player.Shown(name) ? game.player.Text(name) : "";
    }

    void OpenMenu() {
        game.player.Load("MainMenu");
        game.player.Frames(1);
        if (game.player.Shown("GameStartNamePanel")) {
            game.player.Click("ContinueAsGuestButton");
        }
    }

    void LogIn(const std::string& email) {
        auto dialog = std::make_unique<TestLoginDialog>();
        dialog->answer = TestLoginDialog::Credentials{email, ServerWorld::kPassword};
        game.app.Service<sdk::social::Social>().SetLoginDialog(std::move(dialog));
        OpenMenu();
        game.player.Click("LogInButton");
        FacebookAndPlayFabManager& manager = FacebookAndPlayFabManager::Instance(game.app);
        ASSERT_TRUE(UntilAnswered(game.app, [&] {
            return manager.IsLoggedOnPlayFab && !manager.FacebookUserId.empty() &&
                   game.player.Shown("NameButton");
        }));
    }

    ServerProcess server;
    ServerWorld world{server};
    GameApp game{540, 960, OnServer(server)};
};

TEST_F(TopicProgressTest, KeepsEachTopicsQuizzesBestAndAccuracyForEachAccountApart) {
    // A guest plays two topics.
    int geology1 = 0, physics = 0, geology2 = 0, geology3 = 0, adaPhysics = 0, boGeology = 0;
    ASSERT_NO_FATAL_FAILURE(Play("Geeology", "Solo", 8, &geology1));
    EXPECT_FALSE(game.player.Shown("NewBestText")) << "a first quiz has no best to beat";
    ASSERT_NO_FATAL_FAILURE(Play("Physics", "Solo", 5, &physics));
    EXPECT_EQ(Line("GeologyButton"), Best(geology1, 80));
    EXPECT_EQ(Line("PhysicsButton"), Best(physics, 50));
    EXPECT_EQ(Line("BiologyButton"), "");

    // A better quiz in Geology says so; a worse one does not.
    ASSERT_NO_FATAL_FAILURE(Play("Geeology", "Solo", 10, &geology2));
    ASSERT_GT(geology2, geology1);
    EXPECT_TRUE(game.player.Shown("NewBestText"));
    EXPECT_EQ(game.player.Text("NewBestText"), "New best!");
    ASSERT_NO_FATAL_FAILURE(Play("Geeology", "Solo", 9, &geology3));
    ASSERT_LT(geology3, geology2);
    EXPECT_FALSE(game.player.Shown("NewBestText"));
    EXPECT_EQ(Line("GeologyButton"), Best(geology2, 90));  // 27 right of 30

    OpenMenu();
    EXPECT_EQ(game.player.Text("highScoreText"), "High score: " + std::to_string(geology2));
    game.player.Click("yourStatsButton");
    ASSERT_TRUE(game.player.Shown("statsPanel"));
    // 32 right of 40 asked.
    EXPECT_EQ(game.player.Text("statsTotals"),
              "Quizzes played: 4\nAccuracy: 80%\nBest score: " + std::to_string(geology2));
    EXPECT_EQ(game.player.Text("statsBestTopics"),
              "Geology (all topics): " + Best(geology2, 90) + "\nPhysics: " + Best(physics, 50));
    const std::pair<const char*, int> recent[] = {{"Geology (all topics)", geology3},
                                                  {"Geology (all topics)", geology2},
                                                  {"Physics", physics},
                                                  {"Geology (all topics)", geology1}};
    for (size_t i = 0; i < std::size(recent); ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(game.player.Text("StatsRowTopic" + n), recent[i].first);
        EXPECT_EQ(game.player.Text("StatsRowScore" + n), std::to_string(recent[i].second));
        EXPECT_EQ(game.player.Text("StatsRowMode" + n), "Solo");
        EXPECT_TRUE(std::regex_match(game.player.Text("StatsRowDate" + n), std::regex(R"(\d{4}-\d\d-\d\d)")));
    }
    EXPECT_THROW(game.player.Element("StatsRow5"), engine::PlayerError);
    game.player.Key(engine::Key::Escape);
    EXPECT_FALSE(game.player.Shown("statsPanel"));
    EXPECT_EQ(game.CurrentScene(), "MainMenu");

    // Ada, logged in on the same device, starts with none of it and keeps her own.
    ASSERT_NO_FATAL_FAILURE(LogIn("ada@example.org"));
    EXPECT_EQ(Line("GeologyButton"), "");
    ASSERT_NO_FATAL_FAILURE(Play("Physics", "Vs4", 10, &adaPhysics));
    EXPECT_FALSE(game.player.Shown("NewBestText"));
    EXPECT_EQ(Line("PhysicsButton"), Best(adaPhysics, 100));
    OpenMenu();
    game.player.Click("yourStatsButton");
    EXPECT_EQ(game.player.Text("statsTotals"),
              "Quizzes played: 1\nAccuracy: 100%\nBest score: " + std::to_string(adaPhysics));
    EXPECT_EQ(game.player.Text("StatsRowMode1"), "Vs4");
    game.player.Click("statsBackButton");

    // Bo, on the same device after her, has a record of his own.
    game.player.Click("LogoutButton");
    ASSERT_NO_FATAL_FAILURE(LogIn("bo@example.org"));
    EXPECT_EQ(Line("PhysicsButton"), "");
    ASSERT_NO_FATAL_FAILURE(Play("Geeology", "Solo", 0, &boGeology));
    EXPECT_EQ(Line("GeologyButton"), Best(boGeology, 0));
    EXPECT_EQ(Line("PhysicsButton"), "");

    // Logged out, the device's guest finds their own record as it was; Ada, back, finds hers.
    OpenMenu();
    game.player.Click("LogoutButton");
    game.player.Frames(1);
    EXPECT_EQ(Line("PhysicsButton"), Best(physics, 50));
    EXPECT_EQ(Line("GeologyButton"), Best(geology2, 90));
    ASSERT_NO_FATAL_FAILURE(LogIn("ada@example.org"));
    EXPECT_EQ(Line("PhysicsButton"), Best(adaPhysics, 100));
    EXPECT_EQ(Line("GeologyButton"), "");
}

// The recent quizzes are dated by the game's wall clock, in UTC: one second either side of midnight.
TEST_F(TopicProgressTest, RecentQuizzesAreDatedByTheGamesClockInUtc) {
    const std::pair<std::time_t, const char*> plays[] = {{1709251199, "2024-02-29"},
                                                         {1709251200, "2024-03-01"}};
    for (const auto& [at, date] : plays) {
        game.app.Statics<GameControllerMainMenu::Clock>().now = [at = at] { return at; };
        int score = 0;
        ASSERT_NO_FATAL_FAILURE(Play("Physics", "Solo", 3, &score));
    }
    OpenMenu();
    game.player.Click("yourStatsButton");
    EXPECT_EQ(game.player.Text("StatsRowDate1"), "2024-03-01");
    EXPECT_EQ(game.player.Text("StatsRowDate2"), "2024-02-29");
}

// The older single-player screen ends on the results of the last quiz: shown again, they count once.
TEST_F(TopicProgressTest, ResultsShownAgainOverTheSameQuizCountItOnce) {
    int score = 0;
    ASSERT_NO_FATAL_FAILURE(Play("Geeology", "Solo", 10, &score));
    game.player.Load("Result");
    game.player.Frames(1);
    EXPECT_FALSE(game.player.Shown("NewBestText"));
    OpenMenu();
    game.player.Click("yourStatsButton");
    EXPECT_EQ(game.player.Text("statsTotals"),
              "Quizzes played: 1\nAccuracy: 100%\nBest score: " + std::to_string(score));
}

}  // namespace
}  // namespace tallyra::test
