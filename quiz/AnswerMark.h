#pragma once

#include <memory>

#include "engine/Component.h"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace tallyra {

// Keeps a mark in step with a picture's colour, so an answer never shows by colour alone: the right mark
// while the picture is green, the wrong mark while it is red, no mark while it is white (or any other
// colour). It sits on an option button (its picture is the button's) or beside a portrait (`Picture`). It
// only reads the colour; whoever answers keeps setting just that.
class AnswerMark : public engine::Component {
public:
    void Start() override;
    void Update() override;

    engine::Image* Mark = nullptr;
    // The picture whose colour the mark follows; the button's own picture when null.
    engine::Image* Picture = nullptr;
    std::shared_ptr<engine::Sprite> RightMark;
    std::shared_ptr<engine::Sprite> WrongMark;
};

}  // namespace tallyra
