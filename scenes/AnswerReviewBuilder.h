#pragma once

#include <memory>

namespace engine {
class AudioClip;
class AudioSource;
class Object;
}  // namespace engine

namespace tallyra {

class AnswerReview;

// The results screen's answer review and its question-report panel, both hidden, over the whole canvas;
// their buttons wear the account manager's look.
AnswerReview& BuildAnswerReview(engine::Object& canvas, engine::AudioSource* audio,
                                std::shared_ptr<engine::AudioClip> click);

}  // namespace tallyra
