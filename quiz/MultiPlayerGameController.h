#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Sequence.h"
#include "quiz/AskedQuestion.h"
#include "quiz/QuestionStore.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Canvas;
class Image;
class Log;
class Object;
class Scrollbar;
class Sprite;
class Text;
}  // namespace engine

namespace sdk::room {
struct RemoteCall;
}

namespace tallyra {

class FacebookAndPlayFabManager;
class NetworkIdentity;

// Runs one quiz on the quiz canvas, in every mode: "Solo", "Vs1" (a computer opponent, or a live opponent
// when the online flag is set) and "Vs4" (three computer opponents). It fills the quiz table with the chosen
// category, asks the rows in a random order with shuffled options against a countdown, scores the first
// answer to each question, and loads "Result" when the quiz is over; the results stay in Shared.
//
// One question, from its display to the next, is in one of four phases; the flags read against them:
//   Open       ChangeQuestion has shown it; OptionClickFlag (it takes an answer) and TimeFLag (its time-out
//              has not fired) are set. Each whole second of the quiz's running time takes one off
//              LoadingTime: n is the whole seconds since SceneStartTime now, m the second of the last tick,
//              and a tick comes when they differ. The countdown moves only while OptionClickFlag is set.
//   Answered   the first answer, the player's or a computer opponent's, cleared OptionClickFlag: the
//              countdown stands, the answer is scored by the seconds left (Answer), later answers are
//              ignored.
//   Timed out  LoadingTime reached 0 with TimeFLag set: TimeFLag is cleared and nothing is scored. The
//              player's clicks count no more; OptionClickFlag stays set, so an opponent whose answer time
//              is 0 may still answer, and its answer counts for no points.
//   Advancing  both of the above close the question through CloseShownQuestion. The buttons take no input
//              for kAnswerShownSeconds; then ChangeQuestion shows the next question (setting TimeFLag) and
//              the advance sets OptionClickFlag again: Open. Past the last question "Result" loads.
// Offline the advance starts on the device at once, once a question. In a duel a close is told to the room
// and both devices advance on the closes they know of (the duel file); OptionClickFlag also stays clear
// while the two devices set the duel up, and a held duel keeps m at n, so no second ticks.
//
// The flow is in this file's .cpp; the answer feedback sequences, the computer opponents and the duel calls
// are in the files beside it.
class MultiPlayerGameController : public engine::Component {
public:
    // The scoring rule, for the player and the computer opponents alike: a right answer gains
    // kPointsPerSecondRight for each second left on the countdown, a wrong one loses kPointsPerSecondWrong;
    // a time-out scores nothing. The server's score bounds are worked out from the same two numbers.
    static constexpr int kPointsPerSecondRight = 5;
    static constexpr int kPointsPerSecondWrong = 2;

    // Class-level results: they outlive the quiz scene and are read by the results screen.
    struct Shared {
        float QuestionsThreshold = 0;
        float CorrectAnswersCounter = 0;
        int WrongAnswersCounter = 0;
        float CorrectAnswersCounterBot2 = 0;
        float CorrectAnswersCounterBot3 = 0;
        float CorrectAnswersCounterBot4 = 0;
        int WrongAnswersCounterBot2 = 0;
        int WrongAnswersCounterBot3 = 0;
        int WrongAnswersCounterBot4 = 0;
        int Player1Score = 0;
        int Player2Score = 0;
        int Bot2Score = 0;
        int Bot3Score = 0;
        int Bot4Score = 0;
        std::string Player1Name;
        std::string Player2Name;
        std::string Bot2Name;
        std::string Bot3Name;
        std::string Bot4Name;
        std::shared_ptr<engine::Sprite> Bot2Sprite;
        std::shared_ptr<engine::Sprite> Bot3Sprite;
        std::shared_ptr<engine::Sprite> Bot4Sprite;
        std::shared_ptr<engine::Sprite> Player2Sprite;
        std::string player2PhotoUrl;
        // The duel ended early: the opponent left it (the local player wins by forfeit), or this device's
        // connection could not be brought back (it loses by forfeit).
        bool WonByForfeit = false;
        bool LostByForfeit = false;
        // The questions shown to the local player, in the order asked, with the player's answers.
        std::vector<AskedQuestion> Asked;
    };

    // The default pool of opponent names: 77 male names, then 86 female names.
    static std::vector<std::string> DefaultNames();

    void Awake() override;
    void Start() override;
    void Update() override;

    // Store operations: `Delete` empties the quiz table (C++ keeps the word "delete" for itself); `insert`
    // loads the selected category's set.
    void Delete();
    void insert();

    void GenerateRandomIndexes();
    void ChangeQuestion();
    static void GenerateRandomAnswers(std::vector<std::string>& answers);

    // The player's answers, bound to ButtonA to ButtonD.
    void Click_OptionA();
    void Click_OptionB();
    void Click_OptionC();
    void Click_OptionD();

    // A computer opponent's answers: "bot2", "bot3", anything else opponent 4.
    void Click_OptionABot(const std::string& bot);
    void Click_OptionBBot(const std::string& bot);
    void Click_OptionCBot(const std::string& bot);
    void Click_OptionDBot(const std::string& bot);

    void DisplayAd();
    void Player1Bool();
    void Player2Bool();
    void ActivateScroll();
    void DeactivateScroll();
    void MusicOn() {}
    void MusicOff() {}
    void DisplayValues();
    void SetQuestion();

    // Answer feedback.
    void OfflineChangeColor(const std::string& name, const std::string& color);
    void PictureShaker(const std::string& color);

    // Remote calls from the other device of a duel (the room service delivers them between frames).
    void SynchonizeRandomIndexes(const std::vector<int>& NewRandomIndexes);
    void ReceivePlayer2Score(const std::string& name, int score);
    void ReceivePlayer2fbPicUrl(const std::string& photoURL, const std::string& fbname);
    engine::Sequence fetchProfilePicPlayer2(std::string url);
    engine::Sequence SelectionDelayMultiPlayerOffline();
    engine::Sequence SelectionDelayMultiPlayer();
    engine::Sequence SelectionDelay();
    engine::Sequence SelectionDelayMultiPlayerLoadingTime();
    engine::Sequence SelectionColorsGreen();
    engine::Sequence ColorChangerDelay();
    engine::Sequence PictureColorChanger();
    engine::Sequence ScrollbarAdjustment();

    // Tuning, set per canvas by the scene.
    float MaximumQuesions = 10;
    int AnswerTimer = 30;

    // Interface references, wired by the scene.
    engine::Text* Question = nullptr;
    engine::Text* OptionA = nullptr;
    engine::Text* OptionB = nullptr;
    engine::Text* OptionC = nullptr;
    engine::Text* OptionD = nullptr;
    engine::Text* Correct_Answers = nullptr;
    engine::Text* Wrong_Answers = nullptr;
    engine::Text* Remaining_Questions = nullptr;
    engine::Text* Timer = nullptr;
    engine::Text* Player1ScoreText = nullptr;
    engine::Text* Player2ScoreText = nullptr;
    engine::Text* Player3ScoreText = nullptr;
    engine::Text* Player4ScoreText = nullptr;
    engine::Text* Player1NameText = nullptr;
    engine::Text* Player2NameText = nullptr;
    engine::Text* Bot2NameText = nullptr;
    engine::Text* Bot3NameText = nullptr;
    engine::Text* Bot4NameText = nullptr;
    engine::Text* RemainingText = nullptr;
    engine::Text* TimerImageText = nullptr;
    engine::Text* Player1BackgroundText = nullptr;
    engine::Text* Player2BackgroundText = nullptr;
    engine::Text* Player3BackgroundText = nullptr;
    engine::Text* Player4BackgroundText = nullptr;

    engine::Button* ButtonA = nullptr;
    engine::Button* ButtonB = nullptr;
    engine::Button* ButtonC = nullptr;
    engine::Button* ButtonD = nullptr;

    engine::Object* Player2Panel = nullptr;
    engine::Object* Player3Panel = nullptr;
    engine::Object* Player4Panel = nullptr;
    engine::Object* Player1NameContaniner = nullptr;
    engine::Object* Player2NameContaniner = nullptr;
    engine::Object* Bot2NameContaniner = nullptr;
    engine::Object* Bot3NameContaniner = nullptr;
    engine::Object* Bot4NameContaniner = nullptr;
    engine::Object* soloAddon = nullptr;
    engine::Object* ActivityScroll = nullptr;
    engine::Object* MusicOnButton = nullptr;
    engine::Object* MusicOffButton = nullptr;

    engine::Image* PlayerImage = nullptr;
    engine::Image* Bot2Image = nullptr;
    engine::Image* Bot3Image = nullptr;
    engine::Image* Bot4Image = nullptr;
    engine::Image* RemainingImage = nullptr;
    engine::Image* TimerImage = nullptr;
    engine::Image* Player1Background = nullptr;
    engine::Image* Player2Background = nullptr;
    engine::Image* Player3Background = nullptr;
    engine::Image* Player4Background = nullptr;
    engine::Object* belowPanel = nullptr;

    engine::Canvas* GameCanvas = nullptr;
    engine::Scrollbar* ScrollingAdjuster = nullptr;

    std::shared_ptr<engine::AudioClip> CorrectSound;
    std::shared_ptr<engine::AudioClip> WrongSound;
    std::shared_ptr<engine::AudioClip> ClockTic;
    engine::AudioSource* AudioSound = nullptr;

    std::vector<std::shared_ptr<engine::Sprite>> MaleImages;
    std::vector<std::shared_ptr<engine::Sprite>> FemaleImages;
    std::vector<std::string> randomNames = DefaultNames();

    // Per-quiz state.
    std::unique_ptr<QuestionStore> sqlDB;
    int QuestionsArrayLength = 0;
    std::vector<int> RandomIndexes;
    int counter = 0;
    int RemainingQuestions = 0;
    std::string CorrectAnswer;
    bool OptionClickFlag = true;
    int LoadingTime = 0;
    double SceneStartTime = 0;  // the engine clock, at its own precision
    int n = 0;
    int m = 0;
    bool TimeFLag = false;
    bool Player1Finished = false;
    bool Player2Finished = false;
    FacebookAndPlayFabManager* FPlay = nullptr;
    std::string pictureColor;
    std::string offlinePictureColor;
    int bot2CorrectProbability = 0;
    int bot2AnswerTimer = 0;
    int bot3CorrectProbability = 0;
    int bot3AnswerTimer = 0;
    int bot4CorrectProbability = 0;
    int bot4AnswerTimer = 0;

private:
    // The "GameMode" preference, read once when the canvas is created; a text the quiz does not know plays
    // no mode's part (no opponent, no solo add-on).
    enum class Mode { Solo, Vs1, Vs4, Other };
    // Who answers, by reference to its fields: the player or a computer opponent (the opponent's view,
    // Opponent, adds its name, picture and answering parameters).
    struct Answerer {
        std::string pictureName;  // as OfflineChangeColor takes it: "Player", "Bot2", "Bot3", "Bot4"
        float& correctAnswers;
        int& wrongAnswers;
        int& score;
        engine::Image* picture;
        // The player's answers are kept for the review and, in a duel, flashed on the other device.
        bool isPlayer;
    };
    struct Opponent;

    // Feedback: the one second an answered or timed-out question shows before the next, the sounds'
    // loudness (as shares of the controller's own source, which plays at SoundsVolume times
    // kSourceVolumeShare), and the pulses of a picture that answers and of the panel at each question.
    static constexpr double kAnswerShownSeconds = 1;
    static constexpr float kAnswerSoundVolume = 0.2f;  // a right or a wrong answer, and a time-out
    static constexpr float kClockTicVolume = 0.9f;
    static constexpr float kDefaultSoundsVolume = 0.5f;
    static constexpr float kSourceVolumeShare = 0.5f;
    static constexpr engine::Vec3 kAnswerPunch{1, 1, 1};
    static constexpr engine::Vec3 kQuestionPunch{0.1f, 0.1f, 0};
    static constexpr float kPunchSeconds = 2;

    Mode mode_ = Mode::Solo;

    // The daily quiz's set of each row of the table, in row order; empty for a quiz of one category.
    std::vector<std::string> dailySets_;

    Shared& Results();
    bool Online();
    Mode ReadGameMode();
    std::vector<engine::Button*> Buttons() const;
    // Stops the quiz, naming them, when the scene left fields unset that every quiz canvas has.
    void CheckWiring() const;

    void PlayerAnswer(engine::Text* option, engine::Button* button);
    Answerer ThePlayer();
    // The one answer path: the first answer to the shown question takes it, scores it for whoever gave it
    // and closes the question; any later one does nothing.
    void Answer(const Answerer& who, engine::Text* option, engine::Button* button);
    // The shown question is answered or timed out: offline the advance step starts; in a duel the room hears
    // of it (unless this device has closed it already).
    void CloseShownQuestion();
    void StartAdvance();
    engine::Sequence AdvanceEnd();
    engine::Sequence AdvanceAfterOneSecond(bool sendScore, bool revealCorrect);
    void ShowCorrectOptionsGreen();
    void SetButtonsInteractable(bool interactable);
    void SetButtonsWhite();
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip, float volumeScale);
    // Keeps the question just shown, and the player's answer to it, in Shared::Asked.
    void RecordAsked(const QueryResult& table, size_t row);
    void RecordAnswer(const std::string& chosen, bool right);

    // Computer opponents.
    Opponent OpponentFor(const std::string& bot);
    void NameOpponent(int number);
    void SetOpponentParameters(int number);
    void DrawOpponentAnswerTimes();
    void OpponentsAnswer();
    void OpponentTries(int number);

    // Duel calls (online play).
    void DuelSetUp();
    // Calls from the room reach the controller once it has started (those that came before wait).
    void BindDuelCalls();
    void ReceiveDuelCall(const sdk::room::RemoteCall& call);
    void ReceiveOrder(int sender, const std::vector<int>& order);
    void ReceiveAdvance(int sender, int position);
    void StartDuelPlay();
    // This device closes the displayed question (its player answered, or its countdown ran out): it moves
    // on at once and tells the room which question it closed.
    void CloseDuelQuestion();
    // The question at `position` is closed, and so is every one before it: unless an advance step is under
    // way, one starts when the shown question is among them. The step goes one question at a time.
    void NoteDuelClosed(int position);
    engine::Sequence DuelAdvance();
    void WatchDuelHold();
    bool ShakeShownBefore();
    // Shows the question at that position of the order (the quiz ends past the last one).
    void ShowQuestionAt(int position);
    int ShownPosition() const { return counter - 1; }
    bool DuelQuestionOpen() const;
    // A player's connection broke and the duel waits for it.
    bool DuelHeld();
    // After the last question: the other device's last score is in, or it is gone, or the wait is over.
    bool LastScoreWaitOver();
    bool OpponentInRoom() const;
    int LocalActor() const;
    NetworkIdentity* Identity() const;
    void SendOrderToAll();
    void SendSelectionDelayToAll(int position);
    void SendPictureShakerToOthers(const std::string& color);
    void SendScoreToOthers();

    // The first frame from the category's load on; Update waits for its end.
    engine::Sequence LoadCategoryThenBegin();
    // `delete` and `insert` with what they read of the App given: the load runs them off the main thread.
    void DeleteRows(engine::Log& log);
    void InsertCategory(const std::string& key, long long day, engine::Log& log);
    bool firstFrameDone_ = false;

    void DeveloperKeysBeforeCountdown();
    void DeveloperKeysAfterCountdown();
    void ShowFirstRow();

    // Offline, the first advance step of a question closes it; a second one for the same question (a
    // time-out and an opponent answering at 0) would skip a question, so it changes nothing.
    int advanceStartedAt_ = -1;
    // In a duel: who sent the other order (0 until it comes), the highest question position the other
    // device said it closed, the highest known closed by either player, whether an advance step is under
    // way, whether the first question has been shown on both orders, and whether the duel was held when
    // last looked at.
    int orderFrom_ = 0;
    int peerClosed_ = -1;
    int closedUpTo_ = -1;
    bool duelAdvancing_ = false;
    bool duelStarted_ = false;
    bool holdSeen_ = false;
    // The opponent's answers flashed on its picture, and how many of the calls still to come the room
    // delivers once more after the rejoin last counted.
    int shakesShown_ = 0;
    int shakesToSkip_ = 0;
    int rejoinsSeen_ = 0;
    double lastScoreUntil_ = -1;  // engine time; -1 outside the wait for the last score
    bool heldShown_ = false;      // the buttons were last set for a held duel
};

}  // namespace tallyra
