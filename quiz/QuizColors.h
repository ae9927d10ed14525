#pragma once

#include "engine/Math.h"

namespace tallyra {

// The answer colours; white is the neutral tint of every button and picture.
inline constexpr engine::Color kGreen{0, 1, 0, 1};
inline constexpr engine::Color kRed{1, 0, 0, 1};
inline constexpr engine::Color kWhite{1, 1, 1, 1};

}  // namespace tallyra
