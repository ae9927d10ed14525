// The quiz as a player meets it: questions, countdown, scores, colours and the one-second advance.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "menus/DailyQuiz.h"
#include "menus/DeveloperKeys.h"
#include "quiz/MultiPlayerGameController.h"
#include "quiz/QuestionBank.h"
#include "quiz/QuestionStore.h"
#include "quiz/WorkingCopy.h"
#include "scenes/Assets.h"
#include "scenes/QuizCanvasBuilder.h"
#include "services/AdManager.h"
#include "support/BankAnswers.h"
#include "support/GameApp.h"

namespace tallyra {
namespace {

constexpr engine::Color kGreen{0, 1, 0, 1};
constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};
const char* const kLetters[] = {"A", "B", "C", "D"};

// Shared by all the quiz tests. A test calls Start first, then reads the screen through the player
// and the outcome through Results, which outlives the quiz scene.
class QuizTest : public ::testing::Test {
protected:
    QuizTest() {
        game.StandIn("Result", 3);
        game.StandIn("MainMenu", 0);
    }

    // Stores the mode and category as the menus do, and opens the quiz scene (or a test canvas of
    // `questions`).
    void Start(const std::string& mode, const std::string& key = "Velorian", int questions = 0) {
        // The preferences have to be stored before the load, since the quiz takes its mode and
        // category from them as it starts.
        game.app.GetPrefs().SetString("GameMode", mode);
        game.app.GetPrefs().SetString("SelectedCategory", key);
        answers = test::RightAnswers(key);
        std::string scene = "Level1";
        if (questions > 0) {
            // 25 questions become "Level25" at index 45 and 33 become "Level33" at index 53, so
            // each test canvas has a name and an index of its own. The builder captures the count
            // by value because it runs later, when the scene loads.
            scene = "Level" + std::to_string(questions);
            game.app.GetSceneManager().Register(scene, 20 + questions, [questions](engine::Scene& s) {
                BuildSetUpOverlay(s);
                BuildQuizCanvas(s, "OfflineCanvas",
                                {.MaximumQuesions = static_cast<float>(questions), .AnswerTimer = 30});
            });
        }
        player.Load(scene);
        // The first frame is when the question appears; without it, the helpers below would look
        // up a text that isn't there yet.
        player.Frames(1);
    }

    std::string Question() { return player.Text("Question"); }

    // The button showing the right answer, and one showing a wrong one.
    std::string RightButton() {
        // Searches by text, so it needs a question on screen and the answers from Start; at()
        // throws for a question outside the chosen category. Take the button before clicking if it
        // is still needed after the question has moved on.
        for (const char* letter : kLetters) {
            if (player.Text(std::string("Option") + letter) == answers.at(Question())) {
                return std::string("Button") + letter;
            }
        }
        ADD_FAILURE() << "no option shows the answer to " << Question();
        return "ButtonA";
    }
    // Assumes that one option alone carries the right text. A test that puts the answer on two
    // buttons has to look for its wrong one itself.
    std::string WrongButton() {
        const std::string right = RightButton();
        return right == "ButtonA" ? "ButtonB" : "ButtonA";
    }

    // Matches the exact text, and the countdown only falls within a question, so a value already
    // passed can be met only on a later one. The assertion leaves this helper alone, not the
    // calling test, which goes on after a failure.
    void WaitForTimer(int seconds) {
        ASSERT_TRUE(game.app.RunUntil([&] { return player.Text("Timer") == std::to_string(seconds); }, 60))
            << "the countdown never showed " << seconds;
    }

    // Belongs to the app, so scores and counters stay readable in the result scene.
    MultiPlayerGameController::Shared& Results() {
        return game.app.Statics<MultiPlayerGameController::Shared>();
    }
    MultiPlayerGameController& Controller() {
        return *game.app.GetSceneManager().FindObjectOfType<MultiPlayerGameController>();
    }

    test::GameApp game;
    engine::ScriptedPlayer& player = game.player;
    // Question text to right answer, filled by Start and empty before it.
    std::map<std::string, std::string> answers;
};

// None means that nobody clicks and the countdown runs out.
enum class Answer { Right, Wrong, None };

struct ScoringCase {
    const char* name;
    Answer answer;
    int score;
    // A float like the controller's counter of right answers, while wrong ones are counted as int;
    // hence the casts wherever the tests add the two.
    float correct;
    int wrong;
};

class QuizScoring : public QuizTest, public ::testing::WithParamInterface<ScoringCase> {};

TEST_P(QuizScoring, ScoresByTheSecondsLeftOnTheCountdown) {
    const ScoringCase& c = GetParam();
    Start("Solo");
    // A time-out is noticed in a frame after the zero shows, so frames are run before the score is
    // read. The other cases click while 7 is showing, because the seconds left decide the points.
    if (c.answer == Answer::None) {
        WaitForTimer(0);
        player.Frames(2);
    } else {
        WaitForTimer(7);
        player.Click(c.answer == Answer::Right ? RightButton() : WrongButton());
    }
    player.Frames(1);
    EXPECT_EQ(Results().Player1Score, c.score);
    EXPECT_EQ(player.Text("Player1ScoreText"), std::to_string(c.score));
    EXPECT_EQ(Results().CorrectAnswersCounter, c.correct);
    EXPECT_EQ(Results().WrongAnswersCounter, c.wrong);
}

// A right answer earns five points for each second left and a wrong one costs two: at 7 that is 7
// * 5 = 35 and 7 * -2 = -14. Running out of time moves neither the score nor a counter.
INSTANTIATE_TEST_SUITE_P(Answers, QuizScoring,
                         ::testing::Values(ScoringCase{"RightAtSevenAdds35", Answer::Right, 35, 1, 0},
                                           ScoringCase{"WrongAtSevenTakes14", Answer::Wrong, -14, 0, 1},
                                           ScoringCase{"TimeOutChangesNothing", Answer::None, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FeedbackCase {
    const char* name;
    Answer answer;
};

class QuizFeedback : public QuizTest, public ::testing::WithParamInterface<FeedbackCase> {};

TEST_P(QuizFeedback, ShowsTheAnswerForOneSecondThenTheNextQuestion) {
    Start("Solo");
    // Any value well above zero would do: it leaves room for the click before a time-out could
    // interfere.
    WaitForTimer(20);
    // The buttons and the question are noted now, since the same calls would answer for the next
    // question once it is up.
    const std::string right = RightButton();
    const std::string wrong = WrongButton();
    const std::string first = Question();
    const Answer answer = GetParam().answer;
    if (answer == Answer::Right) {
        player.Click(right);
        EXPECT_EQ(player.Tint(right), kGreen);
        EXPECT_EQ(player.Tint(wrong), kWhite);
        EXPECT_EQ(player.Tint("PlayerImage"), kGreen);
    } else if (answer == Answer::Wrong) {
        player.Click(wrong);
        EXPECT_EQ(player.Tint(wrong), kRed);
        EXPECT_EQ(player.Tint(right), kGreen);
        EXPECT_EQ(player.Tint("PlayerImage"), kRed);
    } else {
        WaitForTimer(0);
        player.Frames(1);
        // A time-out doesn't reveal the answer here: the right option keeps its plain colour.
        EXPECT_EQ(player.Tint(right), kWhite);
    }
    // During the second after an answer or a time-out no option takes input.
    for (const char* letter : kLetters) {
        EXPECT_FALSE(player.Interactable(std::string("Button") + letter));
    }
    // The two waits bracket the one-second pause: at 0.9 seconds the old question must still be
    // there, at 1.1 the new one must have come.
    player.Wait(0.9);
    EXPECT_EQ(Question(), first);
    player.Wait(0.2);
    EXPECT_NE(Question(), first);
    EXPECT_EQ(player.Text("Remaining_Questions"), "9/10");
    for (const char* letter : kLetters) {
        EXPECT_EQ(player.Tint(std::string("Button") + letter), kWhite);
        EXPECT_TRUE(player.Interactable(std::string("Button") + letter));
    }
    EXPECT_EQ(player.Tint("PlayerImage"), kWhite);
}

// The mark on a button ("tick", "cross"), or "" while none shows.
TEST_P(QuizFeedback, MarksTheAnsweredOptionsBesideTheirColoursUntilTheNextQuestion) {
    // Turns "ButtonA" into "MarkA" and names the sprite found there by comparing it with the two
    // that LoadSprite gives. The "another picture" result makes a wrong sprite readable in the
    // failure message, where a plain true or false would not be.
    auto mark = [this](const std::string& button) -> std::string {
        const std::string name = "Mark" + button.substr(std::string("Button").size());
        if (!player.Shown(name)) {
            return "";
        }
        const auto sprite = player.Element(name).GetComponent<engine::Image>()->sprite;
        return sprite == LoadSprite(game.app, "images/tick.png")    ? "tick"
               : sprite == LoadSprite(game.app, "images/cross.png") ? "cross"
                                                                    : "another picture";
    };
    // `when` goes into the message because the same check runs at several moments of one test.
    auto expectNoMarks = [&](const char* when) {
        for (const char* letter : kLetters) {
            EXPECT_EQ(mark(std::string("Button") + letter), "") << letter << " " << when;
        }
    };
    Start("Solo");
    WaitForTimer(20);
    expectNoMarks("before the answer");
    const std::string right = RightButton();
    const std::string wrong = WrongButton();
    const Answer answer = GetParam().answer;
    if (answer == Answer::Right) {
        player.Click(right);
        EXPECT_EQ(mark(right), "tick");
        EXPECT_EQ(mark(wrong), "");
    } else if (answer == Answer::Wrong) {
        player.Click(wrong);
        EXPECT_EQ(mark(wrong), "cross");
        // A wrong answer marks two options, the cross on the clicked one and the tick on the right
        // one, matching the red and the green.
        EXPECT_EQ(mark(right), "tick");
    } else {
        WaitForTimer(0);
        player.Frames(1);
        expectNoMarks("after the time-out");
    }
    player.Wait(1.1);
    expectNoMarks("on the next question");
}

// The player's portrait wears the same mark as the option, beside its green or red, for the second the
// colour lasts; the mark stays whole and in place while the portrait pulses.
TEST_P(QuizFeedback, MarksThePlayersPortraitBesideItsColourForOneSecond) {
    auto portraitMark = [this]() -> std::string {
        if (!player.Shown("PlayerImageMark")) {
            return "";
        }
        const auto sprite = player.Element("PlayerImageMark").GetComponent<engine::Image>()->sprite;
        return sprite == LoadSprite(game.app, "images/tick.png")    ? "tick"
               : sprite == LoadSprite(game.app, "images/cross.png") ? "cross"
                                                                    : "another picture";
    };
    Start("Solo");
    WaitForTimer(20);
    EXPECT_EQ(portraitMark(), "") << "before the answer";
    const engine::Object& mark = player.Element("PlayerImageMark");
    // A copy taken before the click, while the mark is still hidden, to compare with the size it
    // has in the middle of the pulse.
    const engine::Vec3 scale = mark.transform.localScale;
    const Answer answer = GetParam().answer;
    if (answer == Answer::None) {
        WaitForTimer(0);
        player.Frames(1);
        EXPECT_EQ(portraitMark(), "") << "after the time-out";
    } else {
        player.Click(answer == Answer::Right ? RightButton() : WrongButton());
        EXPECT_EQ(portraitMark(), answer == Answer::Right ? "tick" : "cross");
        // Far enough into the pulse for the portrait to have changed size, yet well within the
        // second that the mark lasts.
        player.Frames(20);
        EXPECT_EQ(portraitMark(), answer == Answer::Right ? "tick" : "cross") << "while the portrait pulses";
        // The mark's own scale must not follow the portrait's.
        EXPECT_EQ(mark.transform.localScale, scale);
    }
    player.Wait(1.1);
    EXPECT_EQ(player.Tint("PlayerImage"), kWhite);
    EXPECT_EQ(portraitMark(), "") << "on the next question";
}

INSTANTIATE_TEST_SUITE_P(Answers, QuizFeedback,
                         ::testing::Values(FeedbackCase{"Right", Answer::Right},
                                           FeedbackCase{"Wrong", Answer::Wrong},
                                           FeedbackCase{"TimeOut", Answer::None}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opponents 3 and 4 share one flag because no mode listed here shows one without the other.
struct PortraitCase {
    const char* mode;
    bool opponent2, opponents3And4;
};

class QuizPortraits : public QuizTest, public ::testing::WithParamInterface<PortraitCase> {};

// The quiz shows the pictures of those who play: the player's always, an opponent's with its score panel.
TEST_P(QuizPortraits, ShowThePlayerAndTheModesOpponentsOnly) {
    const PortraitCase& c = GetParam();
    Start(c.mode);
    player.Frames(2);
    EXPECT_TRUE(player.Shown("PlayerImage"));
    EXPECT_EQ(player.Shown("Bot2Image"), c.opponent2);
    // The picture and the name panel are checked against the same flag, so neither may appear
    // alone.
    EXPECT_EQ(player.Shown("Bot2NameContaniner"), c.opponent2);
    for (const char* name : {"Bot3Image", "Bot3NameContaniner", "Bot4Image", "Bot4NameContaniner"}) {
        EXPECT_EQ(player.Shown(name), c.opponents3And4) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, QuizPortraits,
                         ::testing::Values(PortraitCase{"Solo", false, false},
                                           PortraitCase{"Vs1", true, false}, PortraitCase{"Vs4", true, true}),
                         [](const auto& info) { return std::string(info.param.mode); });

// Every question shows its whole time as it appears, the first one too, and the countdown steps once a
// second of the quiz: 30 up to the first second, 29 from it.
TEST_F(QuizTest, TheTimerShowsTheWholeTimeFromTheFirstFrameOfEachQuestion) {
    Start("Solo");
    EXPECT_EQ(player.Text("Timer"), "30");
    // Counted in sixtieths of a second: Start has run one frame and this wait adds 58, so 59/60
    // has passed and "30" must still show. The next wait makes it 61/60, just over the second,
    // where "29" is due.
    player.Wait(1 - 2.0 / 60);
    EXPECT_EQ(player.Text("Timer"), "30");
    player.Wait(2.0 / 60);
    EXPECT_EQ(player.Text("Timer"), "29");
    player.Click(RightButton());
    // Still the old question, as the click only begins the one-second pause.
    const std::string first = Question();
    // Stops in the very frame that brings the new question, so the check after it would catch a
    // stale or already lowered countdown.
    ASSERT_TRUE(game.app.RunUntil([&] { return Question() != first; }, 2));
    EXPECT_EQ(player.Text("Timer"), "30");
}

TEST_F(QuizTest, OnlyTheFirstAnswerToAQuestionCounts) {
    Start("Solo");
    // Chosen before the right answer is clicked, while both buttons still take input.
    const std::string wrong = WrongButton();
    player.Click(RightButton());
    // The scripted player refuses to click a button that takes no input, which shows the lock on
    // the buttons.
    EXPECT_THROW(player.Click(wrong), engine::PlayerError);
    Controller().Click_OptionA();
    Controller().Click_OptionB();
    // The two direct calls skipped that lock. At most one of A and B is right, so if the
    // controller had let them through, the wrong counter would have moved.
    EXPECT_EQ(Results().CorrectAnswersCounter, 1);
    EXPECT_EQ(Results().WrongAnswersCounter, 0);
}

TEST_F(QuizTest, TenQuestionsCountDownToResultsWithOneAdvertAfterTheFifth) {
    // A house advert of its own, so the interstitial loads whatever pictures the build packs.
    game.app.GetSceneManager().FindObjectOfType<AdManager>()->houseAdvert = [] {
        // The picture's content doesn't matter, only that there is one. It is set before Start, so
        // the advert is ready by the time the quiz wants it.
        return engine::Sprite::Create(std::make_shared<engine::Texture>(4, 4));
    };
    Start("Solo");
    std::set<std::string> asked;
    // `q` is the number of questions left, so 11 - q is the number of the current one: q = 10 is
    // the first, q = 1 the tenth.
    for (int q = 10; q >= 1; --q) {
        EXPECT_EQ(player.Text("Remaining_Questions"), std::to_string(q) + "/10");
        asked.insert(Question());
        EXPECT_FALSE(player.Shown("AdvertPanel")) << "before question " << 11 - q;
        player.Click(RightButton());
        player.Wait(1.1);
        // With q = 6 the question just answered was number 11 - 6 = 5. The advert has to be closed
        // here, because the next pass expects no panel and needs the buttons.
        if (q == 6) {
            ASSERT_TRUE(player.Shown("AdvertPanel")) << "the advert after the fifth question";
            player.Click("CloseAdButton");
        }
    }
    // Ten different texts from ten questions: none came twice.
    EXPECT_EQ(asked.size(), 10u);
    EXPECT_EQ(game.CurrentScene(), "Result");
    EXPECT_EQ(Results().CorrectAnswersCounter, 10);
    EXPECT_EQ(Results().QuestionsThreshold, 10);
}

TEST_F(QuizTest, AQuizOfTwentyFiveNeverAsksForAnAdvertAndAsksEachQuestionOnce) {
    Start("Solo", "Velorian", 25);
    std::set<std::string> asked;
    for (int q = 0; q < 25; ++q) {
        asked.insert(Question());
        // Every answer is wrong on purpose, so the wrong counter alone must reach 25 and tells
        // that no question was skipped.
        player.Click(WrongButton());
        player.Wait(1.1);
    }
    EXPECT_EQ(asked.size(), 25u);
    EXPECT_EQ(game.CurrentScene(), "Result");
    // This message would give away a request made without an advert to show, so a count of zero
    // covers requests that leave nothing on screen.
    EXPECT_EQ(game.app.GetLog().Count("Interstitial is not ready yet"), 0);
    EXPECT_EQ(Results().WrongAnswersCounter, 25);
}

TEST_F(QuizTest, TheOrderHoldsEveryRowOfTheCategoryOnce) {
    // The quiz is made as long as the category, so a question asked twice would push another one
    // out and the two sets would differ.
    Start("Solo", "Velorian", 33);
    std::set<std::string> asked;
    for (int q = 0; q < 33; ++q) {
        asked.insert(Question());
        player.Click(RightButton());
        player.Wait(1.1);
    }
    std::set<std::string> all;
    for (const auto& [question, answer] : answers) {
        all.insert(question);
    }
    EXPECT_EQ(asked, all);
}

TEST_F(QuizTest, TheCorrectOptionIsFoundByItsText) {
    Start("Solo");
    // Give every row a second option with the right text.
    QuestionStore store(game.app.GetLog());
    // The same file that the running quiz reads, opened a second time so the test can alter the
    // rows underneath it.
    store.Open(game.app.DataDir() / "quiz.db");
    // This has to come after Start, because starting a quiz rebuilds the table and would undo the
    // change.
    store.ExecuteStatement("UPDATE quiz SET Option_A = Option_D");
    // The question on screen was read before the update, so it is answered normally; the next one
    // is the first to show the altered options.
    player.Click(RightButton());
    player.Wait(1.1);

    // Lists each button whose text is the answer, since RightButton would stop at the first.
    auto buttonsWithTheAnswer = [&] {
        std::vector<std::string> matching;
        for (const char* letter : kLetters) {
            if (player.Text(std::string("Option") + letter) == answers.at(Question())) {
                matching.push_back(std::string("Button") + letter);
            }
        }
        return matching;
    };
    std::vector<std::string> matching = buttonsWithTheAnswer();
    ASSERT_EQ(matching.size(), 2u);
    // Ends up as the last button outside the matching pair; two such buttons exist, and either
    // would serve.
    std::string wrong;
    for (const char* letter : kLetters) {
        const std::string button = std::string("Button") + letter;
        if (std::find(matching.begin(), matching.end(), button) == matching.end()) {
            wrong = button;
        }
    }
    // A wrong answer reveals both options that carry the right text.
    player.Click(wrong);
    EXPECT_EQ(player.Tint(matching[0]), kGreen);
    EXPECT_EQ(player.Tint(matching[1]), kGreen);
    player.Wait(1.1);

    // Either of the two counts as right: here the second one.
    matching = buttonsWithTheAnswer();
    ASSERT_EQ(matching.size(), 2u);
    player.Click(matching[1]);
    // The first question and this one were right and the one between them was wrong, which makes
    // two.
    EXPECT_EQ(Results().CorrectAnswersCounter, 2);
}

TEST_F(QuizTest, TheTableHoldsExactlyTheCategoryWhateverItHeldBefore) {
    // Each category is started twice, with a foreign row put in between, so the second start meets
    // a table that is not empty.
    for (const std::string key : {"QuickStart", "Wind"}) {
        SCOPED_TRACE(key);
        Start("Solo", key);
        QuestionStore store(game.app.GetLog());
        store.Open(game.app.DataDir() / "quiz.db");
        store.ExecuteStatement("insert into quiz values('99', 'left over?','a','b','c','d')");
        // The next quiz start rebuilds the table.
        Start("Solo", key);
        QueryResult table = store.ExecuteQuery("Select * From quiz");
        const auto statements = QuestionBank::StatementsFor(key);
        // The category has one statement to a row, so a surviving "99" row would make the table
        // one too long.
        ASSERT_EQ(table.rows.size(), statements.size());
        for (size_t k = 0; k < table.rows.size(); ++k) {
            // The indexes must run from 0 without a gap in table order, so a leftover or a
            // duplicate would show here even if the count were right.
            EXPECT_EQ(table.Text(k, "Index_Number"), std::to_string(k));
        }
    }
    // The two keys stand for the same questions and answers.
    EXPECT_EQ(test::RightAnswers("QuickStart"), test::RightAnswers("Velorian"));
}

TEST_F(QuizTest, AnUnknownCategoryEndsTheQuizAtOnce) {
    // Only the case differs from "Velorian", yet it finds no rows: category keys are matched
    // exactly. With nothing to ask, the quiz goes straight to the results.
    Start("Solo", "velorian");
    player.Frames(2);
    EXPECT_EQ(game.CurrentScene(), "Result");
    EXPECT_TRUE(game.app.GetLog().Contains("Total questions in database quiz = 0"));
}

TEST_F(QuizTest, OpponentTwoTakesTheFirstQuestionOfVs4At25) {
    Start("Vs4");
    EXPECT_TRUE(player.Shown("Player4Panel"));
    WaitForTimer(25);
    player.Frames(1);
    const auto& r = Results();
    // Whether an opponent is right or wrong is left to chance, so the tests add both counters: a
    // sum of 1 means it has answered, 0 that it has not.
    EXPECT_EQ(r.CorrectAnswersCounterBot2 + static_cast<float>(r.WrongAnswersCounterBot2), 1);
    EXPECT_EQ(r.CorrectAnswersCounterBot3 + static_cast<float>(r.WrongAnswersCounterBot3), 0);
    EXPECT_EQ(r.CorrectAnswersCounterBot4 + static_cast<float>(r.WrongAnswersCounterBot4), 0);
    EXPECT_EQ(r.CorrectAnswersCounter + static_cast<float>(r.WrongAnswersCounter), 0);
    // At 25 seconds left a right answer gives 25 * 5 = 125 and a wrong one 25 * -2 = -50.
    EXPECT_EQ(r.Bot2Score, r.CorrectAnswersCounterBot2 == 1 ? 125 : -50);
    // One answer closes the question for everybody, so the player's options are locked as well.
    EXPECT_FALSE(player.Interactable("ButtonA"));
}

TEST_F(QuizTest, APlayerWhoAnswersFirstFreezesTheOpponentsOut) {
    Start("Vs1");
    // Two seconds before the 25 at which an opponent would take the first question.
    WaitForTimer(27);
    player.Click(RightButton());
    // Short of the one-second pause, so the quiz is still on this question and any opponent's
    // answer would have been to it.
    player.Wait(0.8);
    EXPECT_EQ(Results().CorrectAnswersCounterBot2 + static_cast<float>(Results().WrongAnswersCounterBot2), 0);
    // 27 seconds left times 5 points.
    EXPECT_EQ(Results().Player1Score, 135);
}

TEST_F(QuizTest, AnOpponentsWrongAnswerAtTenCostsTwentyAndLeavesThePlayerAlone) {
    Start("Vs1");
    Controller().bot2AnswerTimer = -1;  // keep the opponent out of this question
    WaitForTimer(10);
    const std::string wrong = WrongButton();
    // WrongButton returns only A or B, so the two branches below cover every case.
    const std::string letter = wrong.substr(std::string("Button").size());
    if (letter == "A")
        Controller().Click_OptionABot("bot2");
    if (letter == "B")
        Controller().Click_OptionBBot("bot2");
    // 10 seconds left at two points each. The player's score and counter must stay at zero, as the
    // handlers for opponents share the question but not the tally.
    EXPECT_EQ(Results().Bot2Score, -20);
    EXPECT_EQ(Results().WrongAnswersCounterBot2, 1);
    EXPECT_EQ(Results().WrongAnswersCounter, 0);
    EXPECT_EQ(Results().Player1Score, 0);
    EXPECT_EQ(player.Tint("Bot2Image"), kRed);
}

// One answerer, one kind of answer, and the points due at 10 seconds left.
struct SameSecondCase {
    const char* name;
    std::string who;  // "player", or the opponent as its answers name it
    Answer answer;
    int points;
};

class QuizSameSecond : public QuizTest, public ::testing::WithParamInterface<SameSecondCase> {};

// One rule scores every answer: whoever answers, the player or any opponent, gains or loses the same for the
// same seconds left, and only its own score and counter move.
TEST_P(QuizSameSecond, EveryAnswererScoresTheSameForTheSameSecondsLeft) {
    const SameSecondCase& c = GetParam();
    Start("Vs4");
    // Keeps all three opponents from answering by themselves, so the call below is the only thing
    // that can move a score.
    Controller().bot2AnswerTimer = Controller().bot3AnswerTimer = Controller().bot4AnswerTimer = -1;
    WaitForTimer(10);
    const std::string button = c.answer == Answer::Right ? RightButton() : WrongButton();
    if (c.who == "player") {
        player.Click(button);
    } else {
        using Click = void (MultiPlayerGameController::*)(const std::string&);
        // Indexed by the button's last letter: "ButtonC" gives 'C' - 'A' = 2, the handler for
        // option C. The table therefore has to stay in the order A to D.
        const Click clicks[] = {
            &MultiPlayerGameController::Click_OptionABot, &MultiPlayerGameController::Click_OptionBBot,
            &MultiPlayerGameController::Click_OptionCBot, &MultiPlayerGameController::Click_OptionDBot};
        (Controller().*clicks[button.back() - 'A'])(c.who);
    }
    const auto& r = Results();
    // Score, right answers and wrong answers of everyone, under the same names that the cases use,
    // so that `who` picks out the one expected to change.
    const std::pair<std::string, std::tuple<int, float, int>> answerers[] = {
        {"player", {r.Player1Score, r.CorrectAnswersCounter, r.WrongAnswersCounter}},
        {"bot2", {r.Bot2Score, r.CorrectAnswersCounterBot2, r.WrongAnswersCounterBot2}},
        {"bot3", {r.Bot3Score, r.CorrectAnswersCounterBot3, r.WrongAnswersCounterBot3}},
        {"bot4", {r.Bot4Score, r.CorrectAnswersCounterBot4, r.WrongAnswersCounterBot4}}};
    for (const auto& [who, scored] : answerers) {
        const bool right = c.answer == Answer::Right;
        // The answerer must have its points and a single count on the proper side; the other three
        // must be untouched. A handler that credited the wrong opponent would fail twice, once for
        // each of them.
        const auto expected =
            who == c.who ? std::tuple{c.points, right ? 1.f : 0.f, right ? 0 : 1} : std::tuple{0, 0.f, 0};
        EXPECT_EQ(scored, expected) << who;
    }
}

// All at 10 seconds left: 10 * 5 = 50 for a right answer and 10 * -2 = -20 for a wrong one.
INSTANTIATE_TEST_SUITE_P(Answerers, QuizSameSecond,
                         ::testing::Values(SameSecondCase{"PlayerRight", "player", Answer::Right, 50},
                                           SameSecondCase{"PlayerWrong", "player", Answer::Wrong, -20},
                                           SameSecondCase{"Opponent2Right", "bot2", Answer::Right, 50},
                                           SameSecondCase{"Opponent2Wrong", "bot2", Answer::Wrong, -20},
                                           SameSecondCase{"Opponent3Right", "bot3", Answer::Right, 50},
                                           SameSecondCase{"Opponent3Wrong", "bot3", Answer::Wrong, -20},
                                           SameSecondCase{"Opponent4Right", "bot4", Answer::Right, 50},
                                           SameSecondCase{"Opponent4Wrong", "bot4", Answer::Wrong, -20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuizTest, NoOpponentAnswersInSolo) {
    Start("Solo");
    // Far past the 25 at which an opponent would have come in, and still before the time-out, so
    // the question has been open long enough for one to answer.
    WaitForTimer(3);
    player.Frames(1);
    EXPECT_EQ(Results().CorrectAnswersCounterBot2 + static_cast<float>(Results().WrongAnswersCounterBot2), 0);
    EXPECT_FALSE(player.Shown("Bot2NameContaniner"));
    EXPECT_FALSE(player.Shown("Player2Panel"));
}

TEST_F(QuizTest, TheQuizLogsItsAnalyticsEvent) {
    Start("Solo");
    // Stops the test here if nothing was logged, as back() on an empty list is undefined.
    ASSERT_FALSE(game.Analytics().Events().empty());
    EXPECT_EQ(game.Analytics().Events().back(),
              (sdk::analytics::RecordingAnalytics::Event{"During Quiz", "12"}));
}

}  // namespace
}  // namespace tallyra

namespace tallyra {
namespace {

TEST_F(QuizTest, EscapeLeavesForTheMainMenuAndPTakesANumberedScreenshot) {
    // The screenshot key is one of the developer keys, so they are switched on before P is
    // pressed.
    game.app.Statics<DeveloperKeys>().enabled = true;
    Start("Solo");
    player.Key(engine::Key::P);
    EXPECT_TRUE(std::filesystem::exists(game.app.DataDir() / "screenshots" / "ScreenShots_Marlowe1.png"));
    // The stored number is the one for the next picture: the first file ends in 1, after which 2
    // is kept.
    EXPECT_EQ(game.app.GetPrefs().GetInt("Screenshots", 0), 2);
    player.Key(engine::Key::Escape);
    // The key asks for the scene change; the frame lets it happen.
    player.Frames(1);
    EXPECT_EQ(game.CurrentScene(), "MainMenu");
}

}  // namespace
}  // namespace tallyra

namespace tallyra {
namespace {

TEST_F(QuizTest, NumberKeysAnswerAsTheButtonsWouldButNotWhileTyping) {
    Start("Solo");
    // A text field with the keyboard swallows the keys.
    engine::Object& field = game.app.GetSceneManager().CurrentScene().CreateObject("Field");
    auto& input = field.AddComponent<engine::InputField>();
    game.app.GetInput().SetFocusedInputField(&input);
    player.Key(engine::Key::Num1);
    // An answer would have locked the buttons, so a button that still takes input shows that the
    // key went to the text field.
    EXPECT_TRUE(player.Interactable("ButtonA"));
    EXPECT_EQ(Results().CorrectAnswersCounter + static_cast<float>(Results().WrongAnswersCounter), 0);

    // Taking the focus away gives the number keys back to the quiz.
    game.app.GetInput().SetFocusedInputField(nullptr);
    const std::string right = RightButton();
    const engine::Key keys[] = {engine::Key::Num1, engine::Key::Num2, engine::Key::Num3, engine::Key::Num4};
    // "ButtonC" gives 'C' - 'A' = 2, which picks Num3.
    player.Key(keys[right.back() - 'A']);
    EXPECT_EQ(Results().CorrectAnswersCounter, 1);
    EXPECT_EQ(player.Tint(right), kGreen);
}

// On a desktop each option says in its corner which key answers with it; a phone has no such keys.
TEST_F(QuizTest, EachOptionShowsTheKeyThatAnswersWithItOnADesktopOnly) {
    Start("Solo");
    for (const char* letter : kLetters) {
        const std::string hint = std::string("KeyHint") + letter;
        EXPECT_TRUE(player.Shown(hint));
        // Being a child of the button, the hint moves and hides with it.
        EXPECT_TRUE(player.Element(hint).Parent() == &player.Element(std::string("Button") + letter));
        // The hint is a second text inside the button, so this makes sure that it isn't taken for
        // the label.
        EXPECT_EQ(player.Text(std::string("Button") + letter), player.Text(std::string("Option") + letter))
            << "the label stays the option's text";
    }
    const std::string right = RightButton();
    const engine::Key keys[] = {engine::Key::Num1, engine::Key::Num2, engine::Key::Num3, engine::Key::Num4};
    // The key is taken from the hint on screen, not worked out from the letter: for "ButtonC" the
    // hint of C is read, and a "3" there leads to keys[2], Num3. A hint naming the wrong key would
    // give a wrong answer below.
    player.Key(keys[std::stoi(player.Text("KeyHint" + right.substr(6))) - 1]);
    EXPECT_EQ(Results().CorrectAnswersCounter, 1);

    // The platform is switched before the quiz scene is built again, since the hints are decided
    // while building.
    game.app.Statics<WorkingCopySettings>().platform = AssetPlatform::Android;
    player.Load("MainMenu");
    Start("Solo");
    // Looking the element up throws, so the hint doesn't exist at all on a phone; it isn't merely
    // hidden.
    EXPECT_THROW(player.Element("KeyHintA"), engine::PlayerError);
}

}  // namespace
}  // namespace tallyra

namespace tallyra {
namespace {

TEST_F(QuizTest, OpponentsNeverGetTheFirstOrLastNameAndTheirPictureFollowsTheNamesHalf) {
    game.app.GetPrefs().SetString("GameMode", "Vs4");
    game.app.GetPrefs().SetString("SelectedCategory", "Velorian");
    // Loads the scene without Start, because Start also runs the first frame, and by then the
    // opponents have been chosen.
    player.Load("Level1");
    // Before the first frame, as a scene would set them: four names, two pictures a pool.
    auto& controller = Controller();
    // With the first and the last name ruled out, positions 1 and 2 remain. Three opponents share
    // those two names, so repeats are allowed.
    controller.randomNames = {"First", "Male", "Female", "Last"};
    auto picture = [] { return engine::Sprite::Create(std::make_shared<engine::Texture>(2, 2)); };
    // With the last picture of a pool ruled out, a pool of two leaves only the first one, which
    // makes a random choice predictable.
    controller.MaleImages = {picture(), picture()};
    controller.FemaleImages = {picture(), picture()};
    player.Frames(1);

    const auto& r = Results();
    const std::pair<const std::string*, const std::shared_ptr<engine::Sprite>*> opponents[] = {
        {&r.Bot2Name, &r.Bot2Sprite}, {&r.Bot3Name, &r.Bot3Sprite}, {&r.Bot4Name, &r.Bot4Sprite}};
    for (const auto& [name, sprite] : opponents) {
        ASSERT_TRUE(*name == "Male" || *name == "Female") << *name;
        // Position 1 is in the first half: a male picture; position 2 a female one; never a pool's last.
        EXPECT_EQ(*sprite, *name == "Male" ? controller.MaleImages[0] : controller.FemaleImages[0]);
    }
    // The chosen name must also reach the screen, not just the shared results.
    EXPECT_EQ(player.Text("Bot2NameText"), r.Bot2Name);
    EXPECT_TRUE(player.Shown("Bot4NameContaniner"));
}

}  // namespace
}  // namespace tallyra

namespace tallyra {
namespace {

// The daily quiz's questions, in its fixed order, as a quiz scene shows them: the set-up canvas while the
// category loads, then the first question.
struct DailyStart {
    // Fields are filled in this order by StartDaily: the first two after one frame, the others
    // once the set-up canvas has gone.
    bool setUpShownFirst = false;  // after the quiz scene's first frame
    std::string questionFirst;     // after that frame
    std::string question;          // once the set-up canvas has gone
    // Row numbers in the order the quiz will ask them.
    std::vector<int> order;
    int rows = 0;
};

// A game whose frames follow the wall clock (a real-time headless App, as a window's would), or one on the
// virtual clock, starts the day's quiz.
DailyStart StartDaily(bool wallClock) {
    // Declared before the app so that it is destroyed after it: the app keeps its files in this
    // directory.
    test::TempDir dir;
    engine::AppOptions options = test::GameApp::Options(dir);
    options.realtime = wallClock;
    engine::App app(options);
    app.GetLog().SetEcho(false);
    app.SetService<sdk::analytics::AnalyticsService>(std::make_unique<sdk::analytics::RecordingAnalytics>());
    SetUpGame(app, {});
    app.GetPrefs().SetString("GameMode", "Solo");
    app.GetPrefs().SetString("SelectedCategory", std::string(DailyQuiz::kCategory));
    // A fixed day, because the order of the questions depends on it and two runs are to be
    // compared.
    app.Statics<DailyQuiz::Shared>().day = 20000;
    engine::ScriptedPlayer player(app);
    player.Load("Level1");
    player.Frames(1);
    DailyStart start;
    // Read after exactly one frame, the only moment at which the two clocks should differ.
    start.setUpShownFirst = player.Shown("GameSettingCanvas");
    start.questionFirst = player.Text("Question");
    // On the virtual clock the canvas has already gone and this holds at once. It is an EXPECT
    // because a fatal assertion can't be used in a function that returns a value.
    EXPECT_TRUE(app.RunUntil([&] { return !player.Shown("GameSettingCanvas"); }, 60))
        << "the set-up canvas never went";
    start.question = player.Text("Question");
    // Looked up only now, since the order and the row count are not there until the category has
    // loaded.
    const auto* controller = app.GetSceneManager().FindObjectOfType<MultiPlayerGameController>();
    start.order = controller->RandomIndexes;
    start.rows = controller->QuestionsArrayLength;
    return start;
}

// On the wall clock the category loads off the main thread: the quiz scene's first frame shows the set-up
// canvas and no question yet, and the first question follows in a later frame. The virtual clock loads it
// inside that frame. Both ask the same questions in the same order.
TEST(QuizStart, OnTheWallClockTheSetUpCanvasShowsWhileTheCategoryLoads) {
    const DailyStart wall = StartDaily(true);
    EXPECT_TRUE(wall.setUpShownFirst);
    // Empty, not some earlier text: no question may show through while loading.
    EXPECT_EQ(wall.questionFirst, "");
    EXPECT_NE(wall.question, "");

    const DailyStart virtualClock = StartDaily(false);
    EXPECT_FALSE(virtualClock.setUpShownFirst);
    // The category was loaded within the first frame, so waiting for the canvas changed nothing.
    EXPECT_EQ(virtualClock.questionFirst, virtualClock.question);

    EXPECT_EQ(wall.question, virtualClock.question);
    // Comparing the whole order, not just the first question, shows that loading off the main
    // thread doesn't disturb the day's choice.
    EXPECT_EQ(wall.order, virtualClock.order);
    EXPECT_EQ(wall.rows, 10);
    EXPECT_EQ(virtualClock.rows, 10);
}

}  // namespace
}  // namespace tallyra
