#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "quiz/AskedQuestion.h"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class InputField;
class Object;
}  // namespace engine

namespace tallyra {

// The player's report of a question that looks wrong: one reason of a few, and a short note of their own.
// It lies over the review as its own layer; Send hands the report to the question-report service (which
// keeps it on the device until the server has it) and Cancel or Escape drops it.
class QuestionReportPanel : public engine::Component {
public:
    struct Reason {
        const char* code;   // what the server stores
        const char* label;  // what the button says
    };
    static constexpr std::array<Reason, 5> kReasons = {{{"wrong_answer", "Wrong answer"},
                                                        {"several_right", "More than one right answer"},
                                                        {"unclear", "Unclear"},
                                                        {"out_of_date", "Out of date"},
                                                        {"typo", "Typo"}}};
    // A note is at most this many characters.
    static constexpr int kMaxNoteCharacters = 140;

    // Opens the panel for that question with no reason chosen and an empty note; `sent` runs once the
    // report has been handed over.
    void Show(const AskedQuestion& question, std::function<void()> sent);
    void Close();
    bool IsOpen() const;

    void ChooseReason(size_t index);
    void Send();

    engine::Object* Panel = nullptr;
    std::array<engine::Button*, kReasons.size()> ReasonButtons{};
    engine::InputField* NoteField = nullptr;
    engine::Button* SendButton = nullptr;

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

private:
    void Click();
    void ShowChoice();

    AskedQuestion question_;
    std::function<void()> sent_;
    int reason_ = -1;
};

}  // namespace tallyra
