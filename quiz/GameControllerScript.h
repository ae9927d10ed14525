#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Sequence.h"
#include "quiz/QuestionStore.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Object;
class Text;
}  // namespace engine

namespace tallyra {

// The older single-player quiz: the same loop as the quiz controller (fill the table, draw an order, show a
// question with shuffled options, count down, take one answer, wait a second, move on) on seven fixed test
// questions, of which it asks six, 11 seconds each. No scores, opponents, duel, advert or theming; a
// time-out counts as a wrong answer. It lives in a scene of its own, outside the screen flow.
class GameControllerScript : public engine::Component {
public:
    // Class-level counters of its own; nothing else reads them.
    struct Shared {
        float QuestionsThreshold = 0;
        float CorrectAnswersCounter = 0;
        int WrongAnswersCounter = 0;
    };

    static constexpr int kQuestions = 6;
    static constexpr int kAnswerSeconds = 11;

    void Awake() override;
    void Start() override;
    void Update() override;

    // Store operations: `Delete` empties the quiz table (C++ keeps the word "delete"); `insert` puts in the
    // seven test questions, whatever the category.
    void Delete();
    void insert();
    // Appends 0 to 6 to the order and shuffles all of it: a second call doubles the list.
    void GenerateRandomIndexes();
    static void GenerateRandomAnswers(std::vector<std::string>& answers);
    void DisplayValues();
    void ChangeQuestion();
    engine::Sequence SelectionDelay();

    void Click_OptionA();
    void Click_OptionB();
    void Click_OptionC();
    void Click_OptionD();

    void DisplayAd() {}
    void SetQuestion();
    void ActivateScroll();
    void DeactivateScroll();

    // Wired by the scene.
    engine::Object* ActivityScroll = nullptr;
    engine::Text* Correct_Answers = nullptr;
    engine::Text* Wrong_Answers = nullptr;
    engine::Text* Remaining_Questions = nullptr;
    engine::Text* Question = nullptr;
    engine::Text* OptionA = nullptr;
    engine::Text* OptionB = nullptr;
    engine::Text* OptionC = nullptr;
    engine::Text* OptionD = nullptr;
    engine::Button* ButtonA = nullptr;
    engine::Button* ButtonB = nullptr;
    engine::Button* ButtonC = nullptr;
    engine::Button* ButtonD = nullptr;
    engine::Text* Timer = nullptr;
    std::shared_ptr<engine::AudioClip> CorrectSound;
    std::shared_ptr<engine::AudioClip> WrongSound;
    std::shared_ptr<engine::AudioClip> ClockTic;

    // State.
    std::unique_ptr<QuestionStore> sqlDB;
    std::vector<int> RandomIndexes;
    int RemainingQuestions = 0;
    int counter = 0;
    std::string CorrectAnswer;
    bool OptionClickFlag = true;
    int LoadingTime = 0;
    double SceneStartTime = 0;  // the engine clock, at its own precision
    int n = 0;
    int m = 0;
    bool TimeFLag = false;
    engine::AudioSource* AudioSound = nullptr;

private:
    Shared& Counters();
    void Answer(engine::Text* option, engine::Button* button);
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);
    void SetButtonsInteractable(bool interactable);
    // The first row, as "F" and SetQuestion show it.
    std::string FirstRow(const char* marker);
};

}  // namespace tallyra
