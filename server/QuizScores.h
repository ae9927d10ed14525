#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace server {

// What one quiz of the game can score. A right answer gains kPointsPerSecondRight for each second left on
// the countdown and a wrong one loses kPointsPerSecondWrong; a question's countdown starts at its seconds,
// so a quiz of Q questions of T seconds ends between -Q * T * 2 and Q * T * 5.
struct QuizShape {
    int questions = 0;
    int secondsPerQuestion = 0;
};

// The game's quiz controller scores by the same two numbers; a test holds them alike.
inline constexpr int kPointsPerSecondRight = 5;
inline constexpr int kPointsPerSecondWrong = 2;
// The game's two quiz canvases: the offline one and the duel's shared one.
inline constexpr QuizShape kOfflineQuiz{10, 30};
inline constexpr QuizShape kDuelQuiz{25, 30};

struct ScoreRange {
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
};

// The range that covers every one of the shapes.
constexpr ScoreRange RangeOf(std::initializer_list<QuizShape> shapes) {
    ScoreRange range;
    for (const QuizShape& shape : shapes) {
        const std::int64_t seconds = static_cast<std::int64_t>(shape.questions) * shape.secondsPerQuestion;
        range.lowest =
            static_cast<std::int32_t>(std::min<std::int64_t>(range.lowest, -seconds * kPointsPerSecondWrong));
        range.highest =
            static_cast<std::int32_t>(std::max<std::int64_t>(range.highest, seconds * kPointsPerSecondRight));
    }
    return range;
}

inline constexpr ScoreRange kQuizScores = RangeOf({kOfflineQuiz, kDuelQuiz});

}  // namespace server
