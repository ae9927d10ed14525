#pragma once

#include "engine/Math.h"

// The game's colours, in one place so every screen looks alike.
namespace tallyra::theme {

inline constexpr engine::Color kButtonText{1, 1, 1, 1};
inline constexpr engine::Color kLightText{1, 1, 1, 1};
inline constexpr engine::Color kDarkText{0.13f, 0.11f, 0.27f, 1};
inline constexpr engine::Color kRightText{0.55f, 1, 0.6f, 1};
inline constexpr engine::Color kWrongText{1, 0.6f, 0.6f, 1};
inline constexpr engine::Color kNameTag{0.1f, 0.08f, 0.25f, 0.75f};
inline constexpr engine::Color kNewBest{1, 0.84f, 0, 1};
inline constexpr engine::Color kKeyHint{1, 1, 1, 0.7f};
inline constexpr engine::Color kBackdrop{0.07f, 0.05f, 0.18f, 0.92f};

}  // namespace tallyra::theme
