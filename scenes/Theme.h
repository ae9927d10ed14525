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
// Text fields: darker than the backdrop they sit on, so they never pass for a button.
inline constexpr engine::Color kFieldBackground{0.02f, 0.01f, 0.08f, 0.95f};
inline constexpr engine::Color kFieldFrame{0.55f, 0.5f, 0.85f, 0.8f};
inline constexpr engine::Color kFieldFocusFrame{1, 0.82f, 0.2f, 1};
inline constexpr engine::Color kFieldRefused{1, 0.35f, 0.35f, 1};
inline constexpr engine::Color kFieldHint{1, 1, 1, 0.45f};

}  // namespace tallyra::theme
