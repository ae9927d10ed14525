// The older single-player quiz in its own scene: six of its seven test questions, 11 seconds each.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "engine/Audio.h"
#include "menus/DeveloperKeys.h"
#include "quiz/GameControllerScript.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};
const char* const kLetters[] = {"A", "B", "C", "D"};

class SinglePlayerTest : public ::testing::Test {
protected:
    SinglePlayerTest() {
        game.StandIn("Result", 3);
        game.StandIn("MainMenu", 0);
        player.Load("SinglePlayer");
        player.Frames(1);
    }

    std::string Question() { return player.Text("Question"); }
    // The right answer of each test question.
    std::string Right() {
        // Keyed by the question's text, because the order is random. A question outside these
        // seven makes at() throw, which fails the test instead of comparing with an empty answer.
        static const std::map<std::string, std::string> kAnswers{{"How many Wonders of Earth exists", "8"},
                                                                 {"bbbbbbbbbb", "bbbb"},
                                                                 {"cccccccccc", "cccc"},
                                                                 {"dddddddddd", "dddd"},
                                                                 {"eeeeeeeeee", "eeee"},
                                                                 {"ffffffffff", "ffff"},
                                                                 {"gggggggggg", "gggg"}};
        return kAnswers.at(Question());
    }
    // Returns the first button whose option matches the right answer, or with false the first that
    // doesn't. With "8" on OptionA, true gives "ButtonA" and false gives "ButtonB". It reads the
    // texts on screen, so ask before the question changes.
    std::string Button(bool right) {
        for (const char* letter : kLetters) {
            if ((player.Text(std::string("Option") + letter) == Right()) == right) {
                return std::string("Button") + letter;
            }
        }
        ADD_FAILURE() << "no such option for " << Question();
        return "ButtonA";
    }
    // Counts since the last ClearPlays, over the whole app and not for one question.
    int Plays(const std::string& clip) {
        int plays = 0;
        for (const engine::AudioPlay& play : game.app.GetAudio().Plays()) {
            plays += play.clip == clip ? 1 : 0;
        }
        return plays;
    }
    // Kept by the app and not by the scene, so the counters can still be read once the result
    // scene has replaced the quiz.
    GameControllerScript::Shared& Counters() { return game.app.Statics<GameControllerScript::Shared>(); }
    // Dereferences what it finds, so call it only while the quiz scene is loaded.
    GameControllerScript& Controller() {
        return *game.app.GetSceneManager().FindObjectOfType<GameControllerScript>();
    }

    test::GameApp game;
    // Refers into `game`, which must therefore stay declared above it.
    engine::ScriptedPlayer& player = game.player;
};

TEST_F(SinglePlayerTest, AsksSixOfTheSevenTestQuestionsThenShowsTheResults) {
    std::set<std::string> asked;
    // `left` is both the loop counter and the expected text: the first pass reads "Remaining:6"
    // with "C:0", the last "Remaining:1" with "C:5".
    for (int left = 6; left >= 1; --left) {
        ASSERT_EQ(game.CurrentScene(), "SinglePlayer");
        EXPECT_EQ(player.Text("Remaining_Questions"), "Remaining:" + std::to_string(left));
        EXPECT_EQ(player.Text("Correct_Answers"), "C:" + std::to_string(6 - left));
        asked.insert(Question());
        player.Click(Button(true));
        // A little over the one second for which an answer stays coloured, so the next question is
        // up when the loop reads again.
        player.Wait(1.1);
    }
    // A set drops repeats, so six entries mean six different questions.
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(game.CurrentScene(), "Result");
    EXPECT_EQ(Counters().CorrectAnswersCounter, 6);
    EXPECT_EQ(Counters().WrongAnswersCounter, 0);
    EXPECT_EQ(Counters().QuestionsThreshold, 6);
}

TEST_F(SinglePlayerTest, ATimeOutCountsAsWrongAndEveryQuestionStartsAtEleven) {
    for (int question = 1; question <= 6; ++question) {
        // Seeing "10" within 3 seconds, after the previous question ran down to 0, shows that the
        // countdown was reset for this one.
        ASSERT_TRUE(game.app.RunUntil([&] { return player.Text("Timer") == "10"; }, 3))
            << "question " << question;
        ASSERT_TRUE(game.app.RunUntil([&] { return player.Text("Timer") == "0"; }, 11))
            << "question " << question;
        // One more frame lets the controller act on the zero before the counter is read.
        player.Frames(1);
        EXPECT_EQ(Counters().WrongAnswersCounter, question);
        EXPECT_EQ(player.Tint(Button(true)), kGreen) << "the right answer shows for a second";
        player.Wait(1.1);
    }
    EXPECT_EQ(game.CurrentScene(), "Result");
    EXPECT_EQ(Counters().WrongAnswersCounter, 6);
    EXPECT_EQ(Counters().CorrectAnswersCounter, 0);
}

TEST_F(SinglePlayerTest, AWrongAnswerShowsRedWithTheRightOneGreenForASecond) {
    // Drops whatever played while the scene loaded, so the count and the last play below belong to
    // this click.
    game.app.GetAudio().ClearPlays();
    const std::string right = Button(true);
    const std::string wrong = Button(false);
    player.Click(wrong);
    EXPECT_EQ(player.Tint(wrong), kRed);
    EXPECT_EQ(player.Tint(right), kGreen);
    EXPECT_EQ(Plays("wrong"), 1);
    EXPECT_FLOAT_EQ(game.app.GetAudio().Plays().back().volume, 0.2f);
    EXPECT_EQ(Counters().WrongAnswersCounter, 1);
    for (const char* letter : kLetters) {
        EXPECT_FALSE(player.Interactable(std::string("Button") + letter));
    }
    // Later answers to the same question count for nothing.
    Controller().Click_OptionA();
    // The direct call goes past the disabled buttons, so this rests on the controller's own guard.
    // Adding both counters catches a second answer whether it would have been right or wrong.
    EXPECT_EQ(Counters().WrongAnswersCounter + Counters().CorrectAnswersCounter, 1);

    player.Wait(1.1);
    EXPECT_EQ(player.Text("Wrong_Answers"), "W:1");
    EXPECT_EQ(player.Text("Remaining_Questions"), "Remaining:5");
    for (const char* letter : kLetters) {
        EXPECT_EQ(player.Tint(std::string("Button") + letter), kWhite);
        EXPECT_TRUE(player.Interactable(std::string("Button") + letter));
    }
}

TEST_F(SinglePlayerTest, TheGKeyDoublesTheOrderAndDShowsIt) {
    // The G and D keys belong to the developer keys, so the shared switch is turned on before they
    // are pressed.
    game.app.Statics<DeveloperKeys>().enabled = true;
    EXPECT_EQ(Controller().RandomIndexes.size(), 7u);
    player.Key(engine::Key::G);
    EXPECT_EQ(Controller().RandomIndexes.size(), 14u);
    std::multiset<int> entries(Controller().RandomIndexes.begin(), Controller().RandomIndexes.end());
    // The size alone could hide a row added three times and another only once; counting each of 0
    // to 6 shows that the whole order was doubled.
    for (int row = 0; row < 7; ++row) {
        EXPECT_EQ(entries.count(row), 2u) << row;
    }
    const std::string before = Question();
    player.Key(engine::Key::D);
    const std::string shown = Question();
    // D appends to the question's text, so what follows the old text is the listing; with one
    // space to an entry, 14 entries give 14 spaces.
    ASSERT_EQ(shown.substr(0, before.size()), before);
    const std::string listed = shown.substr(before.size());
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ' '), 14) << listed;
}

TEST_F(SinglePlayerTest, TheBackKeyLeavesTheGameAndTheMenuButtonGoesToTheMenu) {
    player.Key(engine::Key::Escape);
    // Quitting is only requested here: the scene stays loaded, which lets the same test go on to
    // the menu button.
    EXPECT_TRUE(game.app.QuitRequested());
    EXPECT_EQ(game.CurrentScene(), "SinglePlayer");
    player.Click("MainMenuButton");
    player.UntilScene("MainMenu", 1);
}

}  // namespace
}  // namespace tallyra
