// The daily quiz as players meet it: the same ten questions for everyone on a UTC day, one try a day, and
// the run of consecutive days on the menu's button.
#include <gtest/gtest.h>

#include <set>

#include "engine/Prefs.h"
#include "menus/DailyQuiz.h"
#include "menus/GameControllerMainMenu.h"
#include "services/FacebookAndPlayFabManager.h"
#include "services/ServerWorld.h"
#include "services/TestLoginDialog.h"
#include "support/GameApp.h"
#include "support/QuizPlay.h"
#include "support/ServerProcess.h"
#include "support/UntilAnswered.h"

namespace tallyra::test {
namespace {

// 25 December 2026, 00:00 UTC.
constexpr std::time_t kChristmas = 1798156800;
constexpr std::time_t kDay = 86400;

void SetClock(GameApp& game, std::time_t at) {
    game.app.Statics<GameControllerMainMenu::Clock>().now = [at] { return at; };
}

void OpenMenu(GameApp& game) {
    game.player.Load("MainMenu");
    game.player.Frames(1);
    if (game.player.Shown("GameStartNamePanel")) {
        game.player.Click("ContinueAsGuestButton");
    }
    game.player.Frames(1);
}

// The daily quiz on screen played to its results, each question answered with the first option; the
// questions as they were asked and the score the results show.
void PlayOnToResults(GameApp& game, std::vector<std::string>* asked, int* score) {
    ASSERT_EQ(game.CurrentScene(), "Level1");
    ASSERT_NO_FATAL_FAILURE(AnswerToResults(game, [&](int, const std::string& question) {
        asked->push_back(question);
        return std::string("ButtonA");
    }));
    game.player.Frames(1);
    const std::string shown = game.player.Text("ScoreTextPlayer1");
    ASSERT_EQ(shown.rfind("Score: ", 0), 0u) << shown;
    *score = std::stoi(shown.substr(7));
}

// At `at`, from the menu's daily button through the quiz to its results, as PlayOnToResults.
void PlayDaily(GameApp& game, std::time_t at, std::vector<std::string>* asked, int* score) {
    SetClock(game, at);
    OpenMenu(game);
    game.player.Click("dailyQuizButton");
    ASSERT_NO_FATAL_FAILURE(PlayOnToResults(game, asked, score));
}

// The results' "Try again", and the advert it may bring closed; the game beneath waits for the close.
void TryAgain(GameApp& game) {
    game.player.Click("TryAgainButton");
    game.player.Frames(2);
    if (game.player.Shown("AdvertPanel")) {
        game.player.Click("CloseAdButton");
    }
    game.player.Frames(2);
}

TEST(DailyQuizTest, EveryPlayerGetsTheDaysTenQuestionsInOneOrderAndOthersTheNextDay) {
    GameApp first;
    GameApp second;
    std::vector<std::string> mine, theirs, tomorrow;
    int score = 0;
    ASSERT_NO_FATAL_FAILURE(PlayDaily(first, kChristmas + 9 * 3600, &mine, &score));
    ASSERT_NO_FATAL_FAILURE(PlayDaily(second, kChristmas + 23 * 3600, &theirs, &score));
    ASSERT_EQ(mine.size(), 10u);
    EXPECT_EQ(std::set<std::string>(mine.begin(), mine.end()).size(), 10u) << "no question twice";
    EXPECT_EQ(mine, theirs);

    ASSERT_NO_FATAL_FAILURE(PlayDaily(second, kChristmas + kDay + 1, &tomorrow, &score));
    ASSERT_EQ(tomorrow.size(), 10u);
    EXPECT_NE(tomorrow, mine);
}

TEST(DailyQuizTest, ASecondTryTheSameDayShowsTheDaysResultAndNoQuiz) {
    GameApp game;
    std::vector<std::string> asked;
    int score = 0;
    ASSERT_NO_FATAL_FAILURE(PlayDaily(game, kChristmas + 8 * 3600, &asked, &score));

    SetClock(game, kChristmas + 20 * 3600);
    OpenMenu(game);
    EXPECT_FALSE(game.player.Shown("dailyQuizPanel"));
    game.player.Click("dailyQuizButton");
    game.player.Frames(2);
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
    ASSERT_TRUE(game.player.Shown("dailyQuizPanel"));
    EXPECT_EQ(game.player.Text("dailyQuizResultText"), "Today's daily quiz: " + std::to_string(score) +
                                                           " points.\nStreak: 1 day. Come back tomorrow!");
    game.player.Click("dailyQuizBackButton");
    EXPECT_FALSE(game.player.Shown("dailyQuizPanel"));
    EXPECT_TRUE(game.player.Shown("dailyQuizButton"));
}

TEST(DailyQuizTest, TheStreakCountsConsecutiveDaysAndStartsAgainAfterAMissedDay) {
    GameApp game;
    SetClock(game, kChristmas);
    OpenMenu(game);
    EXPECT_EQ(game.player.Text("dailyQuizButton"), "Daily quiz");
    struct Step {
        long long day;
        std::string before;
        std::string after;
    };
    const Step steps[] = {
        {0, "Daily quiz", "Daily quiz - streak 1"},
        {1, "Daily quiz - streak 1", "Daily quiz - streak 2"},
        {2, "Daily quiz - streak 2", "Daily quiz - streak 3"},
        // 28 December missed.
        {4, "Daily quiz", "Daily quiz - streak 1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("day " + std::to_string(step.day));
        const std::time_t noon = kChristmas + step.day * kDay + 12 * 3600;
        SetClock(game, noon);
        OpenMenu(game);
        EXPECT_EQ(game.player.Text("dailyQuizButton"), step.before);
        std::vector<std::string> asked;
        int score = 0;
        ASSERT_NO_FATAL_FAILURE(PlayDaily(game, noon, &asked, &score));
        OpenMenu(game);
        EXPECT_EQ(game.player.Text("dailyQuizButton"), step.after);
    }
}

// "Try again" after the daily quiz is a second try of the day: the menu shows the day's result, and the
// stats keep the one daily quiz played.
TEST(DailyQuizTest, TryAgainAfterTheDailyQuizShowsTheDaysResultAndPlaysNothingAgain) {
    GameApp game;
    std::vector<std::string> asked;
    int score = 0;
    ASSERT_NO_FATAL_FAILURE(PlayDaily(game, kChristmas + 8 * 3600, &asked, &score));
    TryAgain(game);
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
    ASSERT_TRUE(game.player.Shown("dailyQuizPanel"));
    EXPECT_EQ(game.player.Text("dailyQuizResultText"), "Today's daily quiz: " + std::to_string(score) +
                                                           " points.\nStreak: 1 day. Come back tomorrow!");
    game.player.Click("dailyQuizBackButton");
    game.player.Click("yourStatsButton");
    EXPECT_EQ(game.player.Text("statsTotals").rfind("Quizzes played: 1\n", 0), 0u)
        << game.player.Text("statsTotals");
    EXPECT_EQ(game.player.Text("StatsRowScore1"), std::to_string(score));
    EXPECT_THROW(game.player.Element("StatsRow2"), engine::PlayerError);
}

// Once the day has turned, "Try again" plays the new day's quiz, as the menu's button would.
TEST(DailyQuizTest, TryAgainOnTheNextDayPlaysThatDaysQuiz) {
    GameApp game;
    std::vector<std::string> today, tomorrow;
    int score = 0;
    ASSERT_NO_FATAL_FAILURE(PlayDaily(game, kChristmas + 23 * 3600, &today, &score));
    SetClock(game, kChristmas + kDay + 60);
    TryAgain(game);
    ASSERT_NO_FATAL_FAILURE(game.player.UntilScene("Level1"));
    ASSERT_NO_FATAL_FAILURE(PlayOnToResults(game, &tomorrow, &score));
    ASSERT_EQ(tomorrow.size(), 10u);
    EXPECT_NE(tomorrow, today);
    OpenMenu(game);
    EXPECT_EQ(game.player.Text("dailyQuizButton"), "Daily quiz - streak 2");
}

// Logged in, the day's score goes to the server under the day's statistic; the account keeps its own run.
TEST(DailyQuizTest, LoggedInTheDaysScoreIsPostedUnderTheDaysStatistic) {
    ServerProcess server;
    ServerWorld world{server};
    world.SignUp("Ada", "ada@example.org");
    GameSettings settings;
    settings.serverHost = server.Host();
    settings.serverPort = server.HttpPort();
    GameApp game{540, 960, settings};
    game.StandIn("Lobby2Scene", 4);
    SetClock(game, kChristmas + 10 * 3600);

    auto dialog = std::make_unique<TestLoginDialog>();
    dialog->answer = TestLoginDialog::Credentials{"ada@example.org", ServerWorld::kPassword};
    game.app.Service<sdk::social::Social>().SetLoginDialog(std::move(dialog));
    OpenMenu(game);
    game.player.Click("LogInButton");
    FacebookAndPlayFabManager& manager = FacebookAndPlayFabManager::Instance(game.app);
    ASSERT_TRUE(UntilAnswered(game.app,
                              [&] { return manager.IsLoggedOnPlayFab && game.player.Shown("NameButton"); }));

    std::vector<std::string> asked;
    int score = 0;
    ASSERT_NO_FATAL_FAILURE(PlayDaily(game, kChristmas + 10 * 3600, &asked, &score));
    ASSERT_TRUE(UntilAnswered(game.app, [&] {
        return game.app.GetLog().Contains(
            "Tallyra.UpdateStat => Success! (Statistic 'Daily-2026-12-25', value " + std::to_string(score) +
            ")");
    }));
    std::vector<sdk::backend::LeaderboardEntry> board;
    bool answered = false;
    manager.GetLeaderboard(
        "Daily-2026-12-25", false, 10,
        [&](const sdk::backend::LeaderboardResult& page) {
            board = page.leaderboard;
            answered = true;
        },
        0);
    ASSERT_TRUE(UntilAnswered(game.app, [&] { return answered; }));
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0].statValue, score);
    EXPECT_EQ(game.app.GetPrefs().GetString("DailyQuiz"), "") << "the guest's record stays untouched";
}

TEST(DailyQuizTest, DaysAreWholeUtcDays) {
    EXPECT_EQ(DailyQuiz::DateOf(DailyQuiz::DayOf(kChristmas)), "2026-12-25");
    EXPECT_EQ(DailyQuiz::DayOf(kChristmas + kDay - 1), DailyQuiz::DayOf(kChristmas));
    EXPECT_EQ(DailyQuiz::DayOf(kChristmas + kDay), DailyQuiz::DayOf(kChristmas) + 1);
    EXPECT_EQ(DailyQuiz::DayOf(-1), -1);
}

}  // namespace
}  // namespace tallyra::test
