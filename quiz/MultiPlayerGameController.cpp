#include "quiz/MultiPlayerGameController.h"

#include <chrono>
#include <random>
#include <sstream>

#include "engine/App.h"
#include "engine/AudioSource.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Tween.h"
#include "engine/WaitForWork.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "menus/BackKey.h"
#include "menus/DailyQuiz.h"
#include "menus/DeveloperKeys.h"
#include "menus/GameControllerMainMenu.h"
#include "menus/LoadingRotator.h"
#include "menus/Look.h"
#include "menus/TakeScreenshot.h"
#include "menus/UiSetters.h"
#include "menus/WholeSeconds.h"
#include "online/GetNameScript.h"
#include "online/NetworkManagerDuringQuiz.h"
#include "quiz/QuestionBank.h"
#include "quiz/QuizColors.h"
#include "quiz/WorkingCopy.h"
#include "services/AdManager.h"
#include "services/FacebookAndPlayFabManager.h"

namespace tallyra {

namespace {

// With this many questions left the quiz canvas shows, and at exactly this count both scores start again
// from 0: a duel of 25 questions ends its set-up at its second question change. The count is the quiz's
// rule, whatever the canvas's number of questions.
constexpr int kRevealAtRemaining = 24;
// An offline quiz asks for an advert when this share of its questions is behind it.
constexpr float kAdvertAtShare = 0.5f;

// A fresh general-purpose generator seeded from the clock, as each shuffle draws one.
std::mt19937 ClockSeededGenerator() {
    return std::mt19937(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

// Floats print in their shortest form: a whole value without a decimal part.
std::string FloatText(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

MultiPlayerGameController::Shared& MultiPlayerGameController::Results() {
    return GetApp().Statics<Shared>();
}

bool MultiPlayerGameController::Online() {
    return GetApp().Statics<NetworkManagerDuringQuiz::Shared>().MultiPlayerActivate;
}

MultiPlayerGameController::Mode MultiPlayerGameController::ReadGameMode() {
    const std::string mode = GetApp().GetPrefs().GetString("GameMode", "Solo");
    return mode == "Solo" ? Mode::Solo : mode == "Vs1" ? Mode::Vs1 : mode == "Vs4" ? Mode::Vs4 : Mode::Other;
}

std::vector<engine::Button*> MultiPlayerGameController::Buttons() const {
    return {ButtonA, ButtonB, ButtonC, ButtonD};
}

// When the canvas is created.
void MultiPlayerGameController::Awake() {
    Shared& results = Results();
    results.Player1Score = results.Player2Score = 0;
    results.Bot2Score = results.Bot3Score = results.Bot4Score = 0;
    results.CorrectAnswersCounter = 0;
    results.WrongAnswersCounter = 0;
    results.CorrectAnswersCounterBot2 = results.CorrectAnswersCounterBot3 =
        results.CorrectAnswersCounterBot4 = 0;
    results.WrongAnswersCounterBot2 = results.WrongAnswersCounterBot3 = results.WrongAnswersCounterBot4 = 0;
    results.WonByForfeit = false;
    results.LostByForfeit = false;
    results.Asked.clear();

    mode_ = ReadGameMode();
    pictureColor = "White";
    offlinePictureColor = "White";
    SetShown(soloAddon, mode_ == Mode::Solo && !Online());

    if (GameCanvas != nullptr) {
        GameCanvas->enabled = false;
    }
    bot2CorrectProbability = bot3CorrectProbability = bot4CorrectProbability = 0;

    results.QuestionsThreshold = MaximumQuesions;
    counter = 0;
    CorrectAnswer.clear();
    OptionClickFlag = true;
    RemainingQuestions = static_cast<int>(results.QuestionsThreshold);

    engine::App& app = GetApp();
    const auto& placement = app.Statics<WorkingCopySettings>();
    const auto workingCopy =
        WorkingCopy::Place(app.DataDir(), app.AssetsDir(), placement.platform, placement.fetch, app.GetLog());
    sqlDB = std::make_unique<QuestionStore>(app.GetLog());
    sqlDB->Open(workingCopy);

    Player1Finished = false;
    Player2Finished = false;
}

// The canvas's first frame.
void MultiPlayerGameController::Start() {
    CheckWiring();
    engine::App& app = GetApp();
    Shared& results = Results();

    engine::Object* managerObject = app.GetSceneManager().Find("TallyraManager");
    FPlay = managerObject != nullptr ? managerObject->GetComponent<FacebookAndPlayFabManager>() : nullptr;
    if (FPlay != nullptr) {
        for (engine::Image* panel :
             {RemainingImage, Player1Background, Player2Background, Player3Background, Player4Background}) {
            WearPicture(panel, FPlay->genericButtonImage);
        }
        WearPicture(TimerImage, FPlay->genericTimerButtonImage);
        for (engine::Text* text : {RemainingText, TimerImageText, Player1BackgroundText,
                                   Player2BackgroundText, Player3BackgroundText, Player4BackgroundText}) {
            WearColour(text, FPlay->genericButtonText);
        }
        FPlay->FirebaseSelectEvent("During Quiz", "12");
    }

    auto& names = app.Statics<GetNameScript::Shared>();
    if (FPlay != nullptr && FPlay->IsLoggedOnFacebook) {
        names.Username = FPlay->FacebookUserName;
        results.Player1Name = FPlay->FacebookUserName;
        if (PlayerImage != nullptr) {
            PlayerImage->sprite = FPlay->FacebookUserPictureSprite;
        }
    } else {
        const std::string& name = app.Statics<GameControllerMainMenu::Shared>().mainMenuPlayerName;
        names.Username = name;
        results.Player1Name = name;
    }
    SetShown(Player1NameContaniner, true);
    SetText(Player1NameText, results.Player1Name);

    StartSequence(LoadCategoryThenBegin());
}

// The rest of the first frame. The category's load (`delete`, `insert` and the count) is the one slow part:
// it runs off the main thread while the set-up canvas shows, and the first frame goes on, in the order it
// always had, in the frame after it is done (at once on the virtual clock). Until then the controller's
// Update does nothing, and the room's calls wait at the canvas's identity.
engine::Sequence MultiPlayerGameController::LoadCategoryThenBegin() {
    engine::App& app = GetApp();
    // What the load reads of the App is read here, on the main thread.
    const std::string key = app.GetPrefs().GetString("SelectedCategory");
    const long long day = app.Statics<DailyQuiz::Shared>().day;
    engine::Log& log = app.GetLog();
    QueryResult table;
    co_await engine::WaitForWork{[&] {
        DeleteRows(log);
        InsertCategory(key, day, log);
        RunStore(log, [&] { table = sqlDB->ExecuteQuery("SELECT * FROM quiz"); });
    }};
    log.Info("Total questions in database quiz = " + std::to_string(table.rows.size()));
    QuestionsArrayLength = static_cast<int>(table.rows.size());
    RandomIndexes.assign(static_cast<size_t>(QuestionsArrayLength), 0);

    GenerateRandomIndexes();
    ChangeQuestion();

    SceneStartTime = app.GetTime().Now();
    n = m = 0;
    TimeFLag = true;
    AudioSound = GetObject().GetComponent<engine::AudioSource>();
    if (AudioSound != nullptr) {
        AudioSound->volume =
            app.GetPrefs().GetFloat("SoundsVolume", kDefaultSoundsVolume) * kSourceVolumeShare;
    }

    if (Online()) {
        DuelSetUp();
    }

    if (!Online()) {
        app.Statics<LoadingRotator::Shared>().GameSettingUpFlag = false;
        if (GameCanvas != nullptr) {
            GameCanvas->enabled = true;
        }
        if (Player2ScoreText != nullptr) {
            Player2ScoreText->enabled = false;
        }
        if (mode_ == Mode::Solo) {
            SetShown(Bot2NameContaniner, false);
            SetShown(Bot3NameContaniner, false);
            SetShown(Bot4NameContaniner, false);
        } else if (mode_ == Mode::Vs1) {
            NameOpponent(2);
            SetShown(Bot3NameContaniner, false);
            SetShown(Bot4NameContaniner, false);
        } else if (mode_ == Mode::Vs4) {
            NameOpponent(2);
            NameOpponent(3);
            NameOpponent(4);
        }
    }

    if (mode_ == Mode::Vs1) {
        SetShown(Player2Panel, true);
        if (Player2ScoreText != nullptr) {
            Player2ScoreText->enabled = true;
        }
        SetOpponentParameters(2);
    } else if (mode_ == Mode::Vs4) {
        SetShown(Player2Panel, true);
        SetShown(Player3Panel, true);
        SetShown(Player4Panel, true);
        for (engine::Text* score : {Player2ScoreText, Player3ScoreText, Player4ScoreText}) {
            if (score != nullptr) {
                score->enabled = true;
            }
        }
        SetOpponentParameters(2);
        SetOpponentParameters(3);
        SetOpponentParameters(4);
    }

    StartSequence(ScrollbarAdjustment());
    firstFrameDone_ = true;
    BindDuelCalls();
}

void MultiPlayerGameController::Delete() {
    DeleteRows(GetApp().GetLog());
}

void MultiPlayerGameController::insert() {
    InsertCategory(GetApp().GetPrefs().GetString("SelectedCategory"),
                   GetApp().Statics<DailyQuiz::Shared>().day, GetApp().GetLog());
}

void MultiPlayerGameController::DeleteRows(engine::Log& log) {
    RunStore(log, [&] { sqlDB->ExecuteStatement("Delete from quiz"); });
}

void MultiPlayerGameController::InsertCategory(const std::string& key, long long day, engine::Log& log) {
    // The daily quiz: the day's rows from several sets, each row keeping its own set's id.
    dailySets_.clear();
    if (key == DailyQuiz::kCategory) {
        RunStore(log, [&] {
            for (const DailyQuiz::Row& row : DailyQuiz::Draw(day)) {
                sqlDB->ExecuteStatement(std::string(row.statement));
                dailySets_.emplace_back(row.set);
            }
        });
        return;
    }
    RunStore(log, [&] {
        for (std::string_view statement : QuestionBank::StatementsFor(key)) {
            sqlDB->ExecuteStatement(std::string(statement));
        }
    });
}

void MultiPlayerGameController::GenerateRandomIndexes() {
    const int length = QuestionsArrayLength;
    RandomIndexes.assign(static_cast<size_t>(length), 0);
    // Every row once, in a fresh order: tables of any size are shuffled whole.
    for (int i = 0; i < length; ++i) {
        RandomIndexes[static_cast<size_t>(i)] = i;
    }
    // The daily quiz asks its rows in the day's order, the same on every device.
    if (!dailySets_.empty()) {
        return;
    }
    auto generator = ClockSeededGenerator();
    for (int e = length - 1; e >= 1; --e) {
        const int b = std::uniform_int_distribution<int>(0, e)(generator);
        std::swap(RandomIndexes[static_cast<size_t>(b)], RandomIndexes[static_cast<size_t>(e)]);
    }
}

void MultiPlayerGameController::GenerateRandomAnswers(std::vector<std::string>& answers) {
    auto generator = ClockSeededGenerator();
    for (int e = static_cast<int>(answers.size()) - 1; e >= 1; --e) {
        const int b = std::uniform_int_distribution<int>(0, e)(generator);
        std::swap(answers[static_cast<size_t>(b)], answers[static_cast<size_t>(e)]);
    }
}

void MultiPlayerGameController::ChangeQuestion() {
    engine::App& app = GetApp();
    Shared& results = Results();

    if (RemainingQuestions <= kRevealAtRemaining) {
        if (RemainingQuestions == kRevealAtRemaining) {
            results.Player1Score = 0;
            results.Player2Score = 0;
        }
        app.Statics<LoadingRotator::Shared>().GameSettingUpFlag = false;
        if (GameCanvas != nullptr) {
            GameCanvas->enabled = true;
        }
    }
    if (results.QuestionsThreshold * kAdvertAtShare == static_cast<float>(counter) && !Online()) {
        DisplayAd();
    }
    // The quiz ends when its count is reached, and also when the order has no further row (a category with
    // fewer rows than the count, or none).
    if (results.QuestionsThreshold <= static_cast<float>(counter) ||
        counter >= static_cast<int>(RandomIndexes.size())) {
        app.GetSceneManager().LoadScene("Result");
        return;
    }

    DrawOpponentAnswerTimes();
    if (belowPanel != nullptr) {
        engine::PunchScale(*belowPanel, kQuestionPunch, kPunchSeconds);
    }
    LoadingTime = AnswerTimer;
    // The question shows its whole time from its first frame; the countdown's steps follow.
    SetText(Timer, std::to_string(LoadingTime));

    QueryResult table;
    if (!RunStore(GetApp().GetLog(), [&] { table = sqlDB->ExecuteQuery("Select * From quiz"); })) {
        return;
    }
    const auto position = static_cast<size_t>(RandomIndexes[static_cast<size_t>(counter)]);
    if (position >= table.rows.size()) {
        app.GetLog().Error("The quiz table has no row " + std::to_string(position));
        app.GetSceneManager().LoadScene("Result");
        return;
    }
    SetText(Question, table.Text(position, "Question_Text"));
    // One line a shown question, by its place in the quiz: two devices of a duel can be compared on it.
    app.GetLog().Info("Question " + std::to_string(counter + 1) + ": " +
                      table.Text(position, "Question_Text"));
    std::vector<std::string> options{table.Text(position, "Option_A"), table.Text(position, "Option_B"),
                                     table.Text(position, "Option_C"), table.Text(position, "Option_D")};
    CorrectAnswer = options[3];
    RecordAsked(table, position);
    GenerateRandomAnswers(options);
    SetText(OptionA, options[0]);
    SetText(OptionB, options[1]);
    SetText(OptionC, options[2]);
    SetText(OptionD, options[3]);

    counter += 1;
    SetText(Correct_Answers, "C:" + FloatText(results.CorrectAnswersCounter));
    SetText(Wrong_Answers, "W:" + std::to_string(results.WrongAnswersCounter));
    SetText(Remaining_Questions,
            std::to_string(RemainingQuestions) + "/" + FloatText(results.QuestionsThreshold));
    TimeFLag = true;
    RemainingQuestions -= 1;
    if (ScrollingAdjuster != nullptr) {
        ScrollingAdjuster->SetValue(1);
    }
}

void MultiPlayerGameController::Click_OptionA() {
    PlayerAnswer(OptionA, ButtonA);
}
void MultiPlayerGameController::Click_OptionB() {
    PlayerAnswer(OptionB, ButtonB);
}
void MultiPlayerGameController::Click_OptionC() {
    PlayerAnswer(OptionC, ButtonC);
}
void MultiPlayerGameController::Click_OptionD() {
    PlayerAnswer(OptionD, ButtonD);
}

// The time is up at 0: the time-out closes the question, not a late click. A held duel takes none.
void MultiPlayerGameController::PlayerAnswer(engine::Text* option, engine::Button* button) {
    if (LoadingTime <= 0 || (Online() && DuelHeld())) {
        return;
    }
    Answer(ThePlayer(), option, button);
}

MultiPlayerGameController::Answerer MultiPlayerGameController::ThePlayer() {
    Shared& r = Results();
    return {"Player", r.CorrectAnswersCounter, r.WrongAnswersCounter, r.Player1Score, PlayerImage, true};
}

void MultiPlayerGameController::Answer(const Answerer& who, engine::Text* option, engine::Button* button) {
    if (!OptionClickFlag) {
        return;
    }
    OptionClickFlag = false;
    if (Results().QuestionsThreshold < static_cast<float>(counter)) {
        return;
    }
    if (who.picture != nullptr) {
        engine::PunchScale(who.picture->GetObject(), kAnswerPunch, kPunchSeconds);
    }
    const bool correct = option != nullptr && option->text == CorrectAnswer;
    if (who.isPlayer) {
        RecordAnswer(option != nullptr ? option->text : std::string(), correct);
    }
    if (correct) {
        OfflineChangeColor(who.pictureName, "Green");
        who.correctAnswers += 1;
        who.score += kPointsPerSecondRight * LoadingTime;
        PlaySound(CorrectSound, kAnswerSoundVolume);
        SetPictureColor(button, kGreen);
    } else {
        OfflineChangeColor(who.pictureName, "Red");
        who.wrongAnswers += 1;
        who.score -= kPointsPerSecondWrong * LoadingTime;
        PlaySound(WrongSound, kAnswerSoundVolume);
        SetPictureColor(button, kRed);
        StartSequence(SelectionColorsGreen());
    }
    // In a duel the other device hears of the close first, then flashes the player's result on its picture.
    const bool online = Online();
    CloseShownQuestion();
    if (online && who.isPlayer) {
        SendPictureShakerToOthers(correct ? "Green" : "Red");
    }
}

// A question this device has closed already is not closed twice. The player's answer never meets one (it
// needs OptionClickFlag, which a duel sets only as it opens a question); a computer opponent's call can.
void MultiPlayerGameController::CloseShownQuestion() {
    if (!Online()) {
        StartAdvance();
    } else if (DuelQuestionOpen()) {
        CloseDuelQuestion();
    }
}

void MultiPlayerGameController::Update() {
    // The first frame is still loading the category (LoadCategoryThenBegin).
    if (!firstFrameDone_) {
        return;
    }
    engine::App& app = GetApp();
    Shared& results = Results();

    if (!Online()) {
        OpponentsAnswer();
    }
    DeveloperKeysBeforeCountdown();

    SetText(Player1ScoreText, std::to_string(results.Player1Score));
    SetText(Player2ScoreText, std::to_string(Online() ? results.Player2Score : results.Bot2Score));
    SetText(Player3ScoreText, std::to_string(results.Bot3Score));
    SetText(Player4ScoreText, std::to_string(results.Bot4Score));

    if (Player1Finished && Player2Finished) {
        app.GetSceneManager().LoadScene("Result");
    }

    n = WholeSecondsSince(SceneStartTime, app.GetTime().Now());
    // A held duel holds the countdown: its seconds pass without a tick, and the buttons take nothing.
    const bool held = Online() && DuelHeld();
    if (held) {
        m = n;
    }
    if (Online()) {
        WatchDuelHold();
    }
    if (held != heldShown_) {
        heldShown_ = held;
        SetButtonsInteractable(!held && DuelQuestionOpen());
    }
    if (n != m && LoadingTime >= 1 && OptionClickFlag) {
        PlaySound(ClockTic, kClockTicVolume);
        LoadingTime -= 1;
        SetText(Timer, std::to_string(LoadingTime));
        m = n;
    }

    if (LoadingTime == 0 && TimeFLag) {
        PlaySound(WrongSound, kAnswerSoundVolume);
        TimeFLag = false;
        CloseShownQuestion();
    }

    DeveloperKeysAfterCountdown();
}

void MultiPlayerGameController::DeveloperKeysBeforeCountdown() {
    engine::App& app = GetApp();
    if (BackKeyPressed(app)) {
        app.GetSceneManager().LoadScene("MainMenu");
    }
    if (!DeveloperKeys::Allowed(app)) {
        return;
    }
    const engine::Input& input = app.GetInput();
    if (input.GetKeyDown(engine::Key::C)) {
        QueryResult table;
        RunStore(GetApp().GetLog(), [&] { table = sqlDB->ExecuteQuery("SELECT * FROM quiz"); });
        app.GetLog().Info("Total questions in database quiz = " + std::to_string(table.rows.size()));
    }
    if (input.GetKeyDown(engine::Key::P)) {
        TakeScreenshot::OnTakeScreenshot(app);
    }
}

void MultiPlayerGameController::DeveloperKeysAfterCountdown() {
    if (!DeveloperKeys::Allowed(GetApp())) {
        return;
    }
    const engine::Input& input = GetApp().GetInput();
    if (input.GetKeyDown(engine::Key::C)) {
        ChangeQuestion();
    }
    if (input.GetKeyDown(engine::Key::F)) {
        ShowFirstRow();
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

void MultiPlayerGameController::ShowFirstRow() {
    QueryResult table;
    const bool read = RunStore(GetApp().GetLog(), [&] { table = sqlDB->ExecuteQuery("Select * From quiz"); });
    if (!read || table.rows.empty()) {
        return;
    }
    SetText(Question, table.Text(0, "Index_Number") + table.Text(0, "Question_Text") +
                          table.Text(0, "Option_A") + table.Text(0, "Option_B") + table.Text(0, "Option_C") +
                          table.Text(0, "Option_D"));
}

void MultiPlayerGameController::SetQuestion() {
    QueryResult table;
    const bool read = RunStore(GetApp().GetLog(), [&] { table = sqlDB->ExecuteQuery("Select * From quiz"); });
    if (!read || table.rows.empty()) {
        return;
    }
    SetText(Question, table.Text(0, "Index_Number") + "--> " + table.Text(0, "Question_Text") +
                          table.Text(0, "Option_A") + table.Text(0, "Option_B") + table.Text(0, "Option_C") +
                          table.Text(0, "Option_D"));
}

void MultiPlayerGameController::DisplayValues() {
    if (Question == nullptr) {
        return;
    }
    for (int index : RandomIndexes) {
        Question->text += " " + std::to_string(index);
    }
}

void MultiPlayerGameController::DisplayAd() {
    engine::Object* adManager = GetApp().GetSceneManager().Find("AdManager");
    if (adManager == nullptr) {
        return;
    }
    if (auto* ads = adManager->GetComponent<AdManager>()) {
        ads->ShowInterstitial();
    }
}

void MultiPlayerGameController::Player1Bool() {
    Player1Finished = true;
}
void MultiPlayerGameController::Player2Bool() {
    Player2Finished = true;
}
void MultiPlayerGameController::ActivateScroll() {
    SetShown(ActivityScroll, true);
}
void MultiPlayerGameController::DeactivateScroll() {
    SetShown(ActivityScroll, false);
}

void MultiPlayerGameController::RecordAsked(const QueryResult& table, size_t row) {
    // A question changed while the set-up screen still hides the canvas (a duel's first frame, before the
    // orders are exchanged) was never shown to the player.
    if (GameCanvas != nullptr && !GameCanvas->enabled) {
        return;
    }
    std::vector<AskedQuestion>& asked = Results().Asked;
    // A duel may show the same place again (after a rejoin); it stays one question of the quiz.
    if (!asked.empty() && asked.back().position == counter) {
        asked.pop_back();
    }
    const std::string set =
        row < dailySets_.size()
            ? dailySets_[row]
            : std::string(QuestionBank::SetFor(GetApp().GetPrefs().GetString("SelectedCategory")));
    asked.push_back(
        {counter, set, table.Text(row, "Index_Number"), table.Text(row, "Question_Text"), CorrectAnswer});
}

void MultiPlayerGameController::RecordAnswer(const std::string& chosen, bool right) {
    std::vector<AskedQuestion>& asked = Results().Asked;
    if (!asked.empty() && !asked.back().answered) {
        asked.back().answered = true;
        asked.back().chosen = chosen;
        asked.back().right = right;
    }
}

void MultiPlayerGameController::PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float volumeScale) {
    if (AudioSound != nullptr && clip) {
        AudioSound->PlayOneShot(clip, volumeScale);
    }
}

}  // namespace tallyra
