/*
 * Runs a timed quiz round over a small table that it refills itself. Awake resets the counters and
 * opens the store; Start then empties and fills the table, shuffles the order and shows the first
 * question, each step relying on the one before. A click or a time-out counts a result and starts
 * SelectionDelay, which shows the right option for a second and calls ChangeQuestion, until the
 * threshold is reached and the "Result" scene loads. OptionClickFlag holds off clicks and the
 * countdown while an answer is on show.
 */
#include "quiz/GameControllerScript.h"

#include <chrono>
#include <random>
#include <sstream>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Check.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "menus/DeveloperKeys.h"
#include "menus/UiSetters.h"
#include "menus/WholeSeconds.h"
#include "quiz/QuizColors.h"
#include "quiz/WorkingCopy.h"

namespace tallyra {

namespace {

// The seven test questions: the first a real one, the others fillers of repeated letters. The fourth
// option is the right one, as in every set.
constexpr const char* kTestStatements[] = {
    "insert into quiz values('0', 'How many Wonders of Earth exists','5','6','7', '8')",
    "insert into quiz values('1', 'bbbbbbbbbb','b','bb','bbb', 'bbbb')",
    "insert into quiz values('2', 'cccccccccc','c','cc','ccc', 'cccc')",
    "insert into quiz values('3', 'dddddddddd','d','dd','ddd', 'dddd')",
    "insert into quiz values('4', 'eeeeeeeeee','e','ee','eee', 'eeee')",
    "insert into quiz values('5', 'ffffffffff','f','ff','fff', 'ffff')",
    "insert into quiz values('6', 'gggggggggg','g','gg','ggg', 'gggg')",
};
// Must equal the number of statements above: the shuffled order is made of the row positions 0 to
// 6.
constexpr int kTestQuestions = 7;

// Seeded from the clock so that the order of questions and options differs from one round to the
// next.
std::mt19937 ClockSeededGenerator() {
    return std::mt19937(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

// Floats print in their shortest form: a whole value without a decimal part.
std::string FloatText(float value) {
    // Default stream output turns 3.0f into "3" and 2.5f into "2.5", where std::to_string would
    // give "3.000000".
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

GameControllerScript::Shared& GameControllerScript::Counters() {
    return GetApp().Statics<Shared>();
}

// The counters belong to the App and not to this component, so without this reset a second round
// would start with the first one's totals. The store is opened here so that it is ready when Start
// runs its statements.
void GameControllerScript::Awake() {
    Shared& counters = Counters();
    counters.QuestionsThreshold = kQuestions;
    counters.CorrectAnswersCounter = 0;
    counters.WrongAnswersCounter = 0;
    counter = 0;
    CorrectAnswer.clear();
    OptionClickFlag = true;
    RemainingQuestions = kQuestions;

    engine::App& app = GetApp();
    const auto& placement = app.Statics<WorkingCopySettings>();
    const auto workingCopy =
        WorkingCopy::Place(app.DataDir(), app.AssetsDir(), placement.platform, placement.fetch, app.GetLog());
    sqlDB = std::make_unique<QuestionStore>(app.GetLog());
    sqlDB->Open(workingCopy);
}

void GameControllerScript::Start() {
    engine::CheckWired(GetObject(), "GameControllerScript",
                       {{"ActivityScroll", ActivityScroll},
                        {"Correct_Answers", Correct_Answers},
                        {"Wrong_Answers", Wrong_Answers},
                        {"Remaining_Questions", Remaining_Questions},
                        {"Question", Question},
                        {"OptionA", OptionA},
                        {"OptionB", OptionB},
                        {"OptionC", OptionC},
                        {"OptionD", OptionD},
                        {"ButtonA", ButtonA},
                        {"ButtonB", ButtonB},
                        {"ButtonC", ButtonC},
                        {"ButtonD", ButtonD},
                        {"Timer", Timer}});
    // Old rows have to go before the new ones are added: ChangeQuestion picks rows by position,
    // and leftovers would shift those positions.
    Delete();
    insert();
    GenerateRandomIndexes();
    ChangeQuestion();
    SceneStartTime = GetApp().GetTime().Now();
    n = m = 0;
    TimeFLag = true;
    AudioSound = GetObject().GetComponent<engine::AudioSource>();
}

void GameControllerScript::Delete() {
    RunStore(GetApp().GetLog(), [&] { sqlDB->ExecuteStatement("Delete from quiz"); });
}

void GameControllerScript::insert() {
    RunStore(GetApp().GetLog(), [&] {
        for (const char* statement : kTestStatements) {
            sqlDB->ExecuteStatement(statement);
        }
    });
}

void GameControllerScript::GenerateRandomIndexes() {
    for (int i = 0; i < kTestQuestions; ++i) {
        RandomIndexes.push_back(i);
    }
    auto generator = ClockSeededGenerator();
    // A Fisher-Yates shuffle: e runs from the last place down to 1 and swaps with a random place b
    // from 0 to e. With seven entries, e goes from 6 to 1; b may equal e, which leaves that entry
    // where it is.
    for (int e = static_cast<int>(RandomIndexes.size()) - 1; e >= 1; --e) {
        const int b = std::uniform_int_distribution<int>(0, e)(generator);
        std::swap(RandomIndexes[static_cast<size_t>(b)], RandomIndexes[static_cast<size_t>(e)]);
    }
}

// Shuffles the option texts in place, in the same way as the question order. The caller must have
// noted the right answer first, because its place is lost here.
void GameControllerScript::GenerateRandomAnswers(std::vector<std::string>& answers) {
    auto generator = ClockSeededGenerator();
    for (int e = static_cast<int>(answers.size()) - 1; e >= 1; --e) {
        const int b = std::uniform_int_distribution<int>(0, e)(generator);
        std::swap(answers[static_cast<size_t>(b)], answers[static_cast<size_t>(e)]);
    }
}

void GameControllerScript::DisplayValues() {
    for (int index : RandomIndexes) {
        if (Question != nullptr) {
            Question->text += " " + std::to_string(index);
        }
        GetApp().GetLog().Info(std::to_string(index));
    }
}

void GameControllerScript::ChangeQuestion() {
    engine::App& app = GetApp();
    Shared& counters = Counters();
    // The counter holds the number of questions shown so far. With a threshold of 6, the calls at
    // 0 to 5 each show a question and the call at 6 loads the results.
    if (counters.QuestionsThreshold <= static_cast<float>(counter)) {
        app.GetSceneManager().LoadScene("Result");
        return;
    }
    LoadingTime = kAnswerSeconds;

    QueryResult table;
    // A failed read returns before the counter moves, so the next call tries the same entry of the
    // order again.
    if (!RunStore(GetApp().GetLog(), [&] { table = sqlDB->ExecuteQuery("Select * From quiz"); })) {
        return;
    }
    // The order always holds more entries than the six questions asked; the developer keys can still leave
    // the table without the row an entry names.
    if (static_cast<size_t>(counter) >= RandomIndexes.size()) {
        app.GetLog().Error("The question order has no entry " + std::to_string(counter));
        return;
    }
    // An entry of the order is a position in the query's result, not an Index_Number: if
    // RandomIndexes starts with 4, the first question is the fifth row returned.
    const auto position = static_cast<size_t>(RandomIndexes[static_cast<size_t>(counter)]);
    app.GetLog().Info("Counter:" + std::to_string(counter));
    app.GetLog().Info("Random Indexes :" + std::to_string(position));
    if (position >= table.rows.size()) {
        app.GetLog().Error("The quiz table has no row " + std::to_string(position));
        return;
    }
    SetText(Question, table.Text(position, "Question_Text"));
    std::vector<std::string> options{table.Text(position, "Option_A"), table.Text(position, "Option_B"),
                                     table.Text(position, "Option_C"), table.Text(position, "Option_D")};
    // The right answer is kept as text before the shuffle; for the first test question that is
    // "8". Clicks are judged against this text, wherever the option ends up.
    CorrectAnswer = options[3];
    GenerateRandomAnswers(options);
    SetText(OptionA, options[0]);
    SetText(OptionB, options[1]);
    SetText(OptionC, options[2]);
    SetText(OptionD, options[3]);
    counter += 1;

    SetText(Correct_Answers, "C:" + FloatText(counters.CorrectAnswersCounter));
    SetText(Wrong_Answers, "W:" + std::to_string(counters.WrongAnswersCounter));
    SetText(Remaining_Questions, "Remaining:" + std::to_string(RemainingQuestions));
    TimeFLag = true;
    // Lowered after the label is written, so the number on screen includes the question being
    // shown: the first one displays the full kQuestions.
    RemainingQuestions -= 1;
}

void GameControllerScript::Click_OptionA() {
    Answer(OptionA, ButtonA);
}
void GameControllerScript::Click_OptionB() {
    Answer(OptionB, ButtonB);
}
void GameControllerScript::Click_OptionC() {
    Answer(OptionC, ButtonC);
}
void GameControllerScript::Click_OptionD() {
    Answer(OptionD, ButtonD);
}

void GameControllerScript::Answer(engine::Text* option, engine::Button* button) {
    Shared& counters = Counters();
    // The counter already includes the question on screen, hence the strict comparison: with a
    // threshold of 6, the sixth question has the counter at 6 and can still be answered.
    if (!OptionClickFlag || counters.QuestionsThreshold < static_cast<float>(counter)) {
        return;
    }
    // An unwired option cannot match and is counted as wrong.
    if (option != nullptr && option->text == CorrectAnswer) {
        counters.CorrectAnswersCounter += 1;
        PlaySound(CorrectSound);
        SetPictureColor(button, kGreen);
    } else {
        counters.WrongAnswersCounter += 1;
        PlaySound(WrongSound);
        SetPictureColor(button, kRed);
    }
    StartSequence(SelectionDelay());
}

// Shared by clicks and time-outs. It closes the input, shows the right option in green for a
// second, moves on to the next question and opens the input again.
engine::Sequence GameControllerScript::SelectionDelay() {
    // While this is false, Answer ignores clicks and Update stops the countdown, so the second
    // spent looking at the answer costs no time and adds no result.
    OptionClickFlag = false;
    SetButtonsInteractable(false);
    const engine::Text* options[] = {OptionA, OptionB, OptionC, OptionD};
    engine::Button* buttons[] = {ButtonA, ButtonB, ButtonC, ButtonD};
    for (int i = 0; i < 4; ++i) {
        // Found by text, as the shuffle hides the place. After a wrong click the pressed button
        // stays red beside the green one; after a time-out only green shows.
        if (options[i] != nullptr && options[i]->text == CorrectAnswer) {
            SetPictureColor(buttons[i], kGreen);
        }
    }
    co_await engine::WaitSeconds{1};
    ChangeQuestion();
    // The colours are cleared in the same step that brings the new question, so the old green or
    // red does not give a hint for it.
    for (engine::Button* button : buttons) {
        SetPictureColor(button, kWhite);
    }
    OptionClickFlag = true;
    SetButtonsInteractable(true);
}

void GameControllerScript::Update() {
    engine::App& app = GetApp();
    n = WholeSecondsSince(SceneStartTime, app.GetTime().Now());
    // m is the last second counted and moves only on a tick. A slow frame that takes n from 3 to 6
    // therefore costs one second of the countdown, not three.
    if (n != m && LoadingTime >= 1 && OptionClickFlag) {
        PlaySound(ClockTic);
        LoadingTime -= 1;
        SetText(Timer, std::to_string(LoadingTime));
        m = n;
    }

    // Here a time-out counts as a wrong answer.
    if (LoadingTime == 0 && TimeFLag) {
        PlaySound(WrongSound);
        Counters().WrongAnswersCounter += 1;
        TimeFLag = false;
        StartSequence(SelectionDelay());
    }

    // Everything below is for the developer keys and is skipped where they are not allowed, so
    // code needed in normal play belongs above this line.
    if (!DeveloperKeys::Allowed(app)) {
        return;
    }
    const engine::Input& input = app.GetInput();
    if (input.GetKeyDown(engine::Key::C)) {
        // Moves on without counting a right or wrong answer, though the skipped question still
        // uses up one of the round's places.
        ChangeQuestion();
    }
    if (input.GetKeyDown(engine::Key::F)) {
        const std::string row = FirstRow("");
        SetText(Question, row);
        app.GetLog().Info(row);
    }
    if (input.GetKeyDown(engine::Key::I)) {
        RunStore(GetApp().GetLog(),
                 [&] { sqlDB->ExecuteStatement("INSERT into quiz values('0', '1','2','3','4','5')"); });
    }
    if (input.GetKeyDown(engine::Key::G)) {
        GenerateRandomIndexes();
    }
    if (input.GetKeyDown(engine::Key::D)) {
        DisplayValues();
    }
}

void GameControllerScript::SetQuestion() {
    SetText(Question, FirstRow("--> "));
    GetApp().GetLog().Info(FirstRow(""));
}

// Joins the first returned row's fields with nothing between them but the marker after the index.
// With "--> ", the first test row reads "0--> How many Wonders of Earth exists5678". A failed read
// or an empty table gives an empty string.
std::string GameControllerScript::FirstRow(const char* marker) {
    QueryResult table;
    const bool read = RunStore(GetApp().GetLog(), [&] { table = sqlDB->ExecuteQuery("Select * From quiz"); });
    if (!read || table.rows.empty()) {
        return "";
    }
    return table.Text(0, "Index_Number") + marker + table.Text(0, "Question_Text") +
           table.Text(0, "Option_A") + table.Text(0, "Option_B") + table.Text(0, "Option_C") +
           table.Text(0, "Option_D");
}

void GameControllerScript::ActivateScroll() {
    if (ActivityScroll != nullptr) {
        ActivityScroll->SetActive(true);
    }
}

void GameControllerScript::DeactivateScroll() {
    if (ActivityScroll != nullptr) {
        ActivityScroll->SetActive(false);
    }
}

void GameControllerScript::PlaySound(const std::shared_ptr<engine::AudioClip>& clip) {
    // Without an audio source on the object, or with a clip left unset, the quiz goes on silently.
    if (AudioSound != nullptr && clip) {
        AudioSound->PlayOneShot(clip, 0.2f);
    }
}

void GameControllerScript::SetButtonsInteractable(bool interactable) {
    for (engine::Button* button : {ButtonA, ButtonB, ButtonC, ButtonD}) {
        if (button != nullptr) {
            button->interactable = interactable;
        }
    }
}

}  // namespace tallyra
