#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"

namespace engine {
class AudioClip;
class AudioSource;
class Object;
class ScrollRect;
class Sprite;
}  // namespace engine

namespace tallyra {

class ReviewRow;
class QuestionReportPanel;
struct AskedQuestion;

// The results screen's review of the quiz just played: a scrolling list of its questions in the order
// asked, each with the player's answer marked right or wrong (or "No answer" after a time-out) and the
// right answer. It lies over the results as its own layer; Escape or its back button closes it. While it
// is open the arrow keys scroll a row and Page Up / Page Down a page.
class AnswerReview : public engine::Component {
public:
    // Makes one empty row at the end of `rows`, numbered from 1.
    using RowTemplate = std::function<ReviewRow&(engine::Object& rows, int number)>;

    // Fills the list from the quiz's class-level results (the first time) and shows the panel at the top.
    void Open();
    void Close();
    bool IsOpen() const;
    void Update() override;

    engine::Object* Panel = nullptr;
    engine::ScrollRect* List = nullptr;
    engine::Object* Rows = nullptr;
    RowTemplate RowPrefab;
    std::shared_ptr<engine::Sprite> RightMark;
    std::shared_ptr<engine::Sprite> WrongMark;
    // Where a row's report control leads; none: the rows offer no report.
    QuestionReportPanel* Report = nullptr;
    // A step of the arrow keys, in reference units: about one row.
    float RowStep = 370;

    engine::AudioSource* audio = nullptr;
    std::shared_ptr<engine::AudioClip> BriefCaseSound;

private:
    void Fill();
    void Click();

    bool filled_ = false;
};

}  // namespace tallyra
