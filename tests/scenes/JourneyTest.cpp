// The whole offline journey, played as a person would from a fresh install: the name panel, quick start,
// the game modes, the categories, a quiz in each mode, the results, try again, change topic and back.
#include <gtest/gtest.h>

#include <regex>

#include "engine/App.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "quiz/MultiPlayerGameController.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

const char* const kLetters[] = {"A", "B", "C", "D"};

class Journey : public ::testing::Test {
protected:
    Journey() {
        game.app.GetRandom().Seed(2020);
        game.StandIn("Lobby2Scene", 4);
    }

    MultiPlayerGameController::Shared& Results() {
        return game.app.Statics<MultiPlayerGameController::Shared>();
    }

    // Closes the house advert when one covers the screen.
    void CloseAdvert() {
        if (player.Shown("AdvertPanel")) {
            player.Click("CloseAdButton");
        }
    }

    std::string RightButton(const std::map<std::string, std::string>& answers) {
        const std::string& right = answers.at(player.Text("Question"));
        for (const char* letter : kLetters) {
            if (player.Text(std::string("Option") + letter) == right) {
                return std::string("Button") + letter;
            }
        }
        ADD_FAILURE() << "no option shows " << right;
        return "ButtonA";
    }

    // Plays the quiz on screen to its results, answering each question right as soon as it can be answered,
    // except the first `leftToOpponents`, and closing the adverts that come. Returns how many it answered.
    int PlayQuiz(int leftToOpponents = 0) {
        player.UntilScene("Level1");
        const auto answers = test::RightAnswers(game.app.GetPrefs().GetString("SelectedCategory"));
        const double end = game.app.GetTime().Now() + 600;
        std::string answered;
        int count = 0;
        while (game.CurrentScene() == "Level1" && game.app.GetTime().Now() < end) {
            if (player.Shown("AdvertPanel")) {
                player.Click("CloseAdButton");
                continue;
            }
            const std::string question = player.Text("Question");
            if (leftToOpponents > 0 && question != answered && answers.count(question) > 0) {
                // An opponent takes it: the options lock while the answer shows.
                answered = question;
                --leftToOpponents;
                EXPECT_TRUE(game.app.RunUntil([&] { return !player.Interactable("ButtonA"); }, 30));
                continue;
            }
            if (question != answered && answers.count(question) > 0 && player.Interactable("ButtonA")) {
                player.Click(RightButton(answers));
                answered = question;
                ++count;
                continue;
            }
            player.Frames(1);
        }
        EXPECT_EQ(game.CurrentScene(), "Result");
        player.Frames(1);
        return count;
    }

    // The shown slots, top rank first, as name and score.
    std::vector<std::pair<std::string, int>> Slots() {
        std::vector<std::pair<std::string, int>> slots;
        for (int n = 1; n <= 4; ++n) {
            const std::string slot = "Position" + std::to_string(n);
            if (player.Shown(slot)) {
                std::smatch score;
                const std::string text = player.Text(slot + "ScoreText");
                EXPECT_TRUE(std::regex_match(text, score, std::regex("Score: (-?\\d+)"))) << text;
                slots.emplace_back(player.Text(slot + "NameText"), std::stoi(score[1]));
            }
        }
        return slots;
    }

    // The results of a quiz whose `answered` questions were all answered right, among `participants` ranked
    // by score.
    void ExpectResults(int answered, size_t participants) {
        EXPECT_EQ(player.Text("CorrectText"), "Correct: " + std::to_string(answered));
        EXPECT_EQ(player.Text("IncorrectText"), "Incorrect: 0");
        const int score = Results().Player1Score;
        EXPECT_GT(score, 0);
        EXPECT_EQ(player.Text("ScoreTextPlayer1"), "Score: " + std::to_string(score));
        const auto slots = Slots();
        ASSERT_EQ(slots.size(), participants);
        int players = 0;
        for (size_t k = 0; k < slots.size(); ++k) {
            if (k > 0) {
                EXPECT_GE(slots[k - 1].second, slots[k].second) << "slot " << k + 1;
            }
            if (slots[k].first == "Ada") {
                ++players;
                EXPECT_EQ(slots[k].second, score);
            }
        }
        EXPECT_EQ(players, 1);
        EXPECT_GE(game.app.GetPrefs().GetInt("playerHighScore"), score);
        EXPECT_TRUE(player.Shown("TryAgainButton"));
        EXPECT_TRUE(player.Shown("OfflineMainMenuButton"));
    }

    test::GameApp game;
    engine::ScriptedPlayer& player = game.player;
};

TEST_F(Journey, FromAFreshInstallThroughEveryModeAndBack) {
    // The game opens on the first scene of the build, the name panel over the menu.
    game.app.GetSceneManager().LoadScene(0);
    player.Frames(2);
    ASSERT_EQ(game.CurrentScene(), "MainMenu");
    ASSERT_TRUE(player.Shown("GameStartNamePanel"));
    player.Type("nameField", "Ada");
    player.Click("ContinueAsGuestButton");
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome: Ada");

    // Quick start: an advert, then a solo quiz of the mixed set.
    player.Click("quickStartButton");
    EXPECT_EQ(PlayQuiz(), 10);
    EXPECT_EQ(game.app.GetPrefs().GetString("GameMode"), "Solo");
    ExpectResults(10, 1);
    const int firstScore = Results().Player1Score;

    // Try again: the same mode and set.
    player.Click("TryAgainButton");
    EXPECT_EQ(PlayQuiz(), 10);
    ExpectResults(10, 1);
    EXPECT_EQ(game.app.GetPrefs().GetInt("playerHighScore"), std::max(firstScore, Results().Player1Score));

    // Back to the menu, which keeps the name and skips the panel; then one opponent on a chosen topic.
    player.Click("OfflineMainMenuButton");
    player.Frames(1);
    EXPECT_FALSE(player.Shown("GameStartNamePanel"));
    EXPECT_EQ(player.Text("welcomeTextGameObject"), "Welcome: Ada");
    player.Click("gameModesButton");
    player.Click("VS1Button");
    ASSERT_EQ(game.CurrentScene(), "Categories");
    player.Frames(1);
    player.Click("WindButton");
    EXPECT_EQ(PlayQuiz(), 10);
    EXPECT_EQ(game.app.GetPrefs().GetString("SelectedCategory"), "Wind");
    ExpectResults(10, 2);

    // Change topic keeps the mode.
    player.Click("changeTopicButton");
    CloseAdvert();
    ASSERT_EQ(game.CurrentScene(), "Categories");
    player.Frames(1);
    player.Click("CrustMantleAndCoreButton");
    EXPECT_EQ(PlayQuiz(), 10);
    EXPECT_EQ(game.app.GetPrefs().GetString("GameMode"), "Vs1");
    ExpectResults(10, 2);

    // Escape leads back to the menu; three opponents next.
    player.Key(engine::Key::Escape);
    player.Frames(1);
    ASSERT_EQ(game.CurrentScene(), "MainMenu");
    player.Click("gameModesButton");
    player.Click("VS4Button");
    player.Frames(1);
    player.Click("GeologyButton");
    // The first two questions go to the opponents.
    EXPECT_EQ(PlayQuiz(2), 8);
    ExpectResults(8, 4);

    // Change topic, and back to the menu from the categories.
    player.Click("changeTopicButton");
    CloseAdvert();
    player.Frames(1);
    player.Click("MainMenuButton");
    player.Frames(1);
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
    EXPECT_TRUE(player.Shown("quickStartButton"));
    EXPECT_FALSE(game.app.QuitRequested());
}

}  // namespace
}  // namespace tallyra
