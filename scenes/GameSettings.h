#pragma once

#include <string>

namespace tallyra {

// The game's endpoint values and identifiers. Defaults live here; the command line can override them.
struct GameSettings {
    std::string playFabTitleId = "TALLYRA";
    std::string advertApplicationId = "tallyra-house-ads";
    std::string interstitialUnitId = "tallyra-interstitial";
};

}  // namespace tallyra
