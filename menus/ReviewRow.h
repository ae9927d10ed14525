#pragma once

#include "engine/Component.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace tallyra {

// One row of the answer review: the question, what the player chose with its right or wrong mark (or
// "No answer"), the right answer, and the control that reports the question. The scene makes the row and
// wires these; AnswerReview fills them in.
class ReviewRow : public engine::Component {
public:
    engine::Text* QuestionText = nullptr;
    engine::Image* ChosenMark = nullptr;
    engine::Text* ChosenText = nullptr;
    engine::Text* RightText = nullptr;
    engine::Button* ReportButton = nullptr;
};

}  // namespace tallyra
