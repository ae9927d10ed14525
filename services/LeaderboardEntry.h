#pragma once

#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {
class Image;
class Sprite;
class Text;
}  // namespace engine

namespace tallyra {

// One row of the leaderboard: rank in its box, picture, name and score. Rows are made from a template, whose
// box colour every rank from 4 on keeps.
class LeaderboardEntry : public engine::Component {
public:
    void SetUserPictureSprite(std::shared_ptr<engine::Sprite> picture);
    // The rank in decimal; ranks 1, 2 and 3 colour the box golden, silver and bronze.
    void SetUserPosition(int rank);
    void SetUserName(const std::string& text);
    void SetUserScore(const std::string& text);

    engine::Image* userPictureImage = nullptr;
    engine::Image* userPositionBox = nullptr;
    engine::Text* userPositionText = nullptr;
    engine::Text* userNameText = nullptr;
    engine::Text* userScoreText = nullptr;
    engine::Color golden;
    engine::Color silver;
    engine::Color bronze;

private:
    void SetUserPositionBoxColor(engine::Color color);
};

}  // namespace tallyra
