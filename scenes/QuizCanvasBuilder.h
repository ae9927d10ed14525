#pragma once

namespace engine {
class Object;
class Scene;
}  // namespace engine

namespace tallyra {

class MultiPlayerGameController;

// The quiz canvas: the whole quiz screen with its controller wired. The offline canvas of the quiz scene and
// the shared canvas of a duel are both made by it (with their own question count and countdown).
struct QuizCanvasTuning {
    float MaximumQuesions = 10;
    int AnswerTimer = 30;
};

engine::Object& BuildQuizCanvas(engine::Scene& scene, const char* name, QuizCanvasTuning tuning);

// The set-up overlay of the quiz scene: shown, with its spinner, until the quiz reports set-up has ended.
engine::Object& BuildSetUpOverlay(engine::Scene& scene);

}  // namespace tallyra
