/*
 * Fills in the widgets of one leaderboard row. Each setter writes straight to its widget and skips
 * one that is not wired. Setting the rank also picks the box colour for the first three places.
 */
#include "services/LeaderboardEntry.h"

#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tallyra {

void LeaderboardEntry::SetUserPictureSprite(std::shared_ptr<engine::Sprite> picture) {
    if (userPictureImage != nullptr) {
        userPictureImage->sprite = std::move(picture);
    }
}

void LeaderboardEntry::SetUserPosition(int rank) {
    if (userPositionText != nullptr) {
        userPositionText->text = std::to_string(rank);
    }
    // Ranks count from 1: the menu adds one to the backend's position, so position 0 arrives as
    // rank 1 and is golden. The default case writes no colour.
    switch (rank) {
        case 1:
            SetUserPositionBoxColor(golden);
            break;
        case 2:
            SetUserPositionBoxColor(silver);
            break;
        case 3:
            SetUserPositionBoxColor(bronze);
            break;
        default:
            break;
    }
}

void LeaderboardEntry::SetUserName(const std::string& text) {
    if (userNameText != nullptr) {
        userNameText->text = text;
    }
}

void LeaderboardEntry::SetUserScore(const std::string& text) {
    if (userScoreText != nullptr) {
        userScoreText->text = text;
    }
}

void LeaderboardEntry::SetUserPositionBoxColor(engine::Color color) {
    if (userPositionBox != nullptr) {
        userPositionBox->color = color;
    }
}

}  // namespace tallyra
