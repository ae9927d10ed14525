#pragma once

#include <memory>

#include "engine/Component.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace tallyra {

// Sits on an option button and keeps its mark in step with the button's colour, so an answer never shows
// by colour alone: the right mark while the picture is green, the wrong mark while it is red, no mark while
// it is white (or any other colour). It only reads the colour; whoever answers keeps setting just that.
class AnswerMark : public engine::Component {
public:
    void Start() override;
    void Update() override;

    engine::Image* Mark = nullptr;
    std::shared_ptr<engine::Sprite> RightMark;
    std::shared_ptr<engine::Sprite> WrongMark;
};

}  // namespace tallyra
