#pragma once

namespace tallyra {

// Names shared by every screen that posts or reads the score statistic.
struct Constants {
    static constexpr const char* LeaderboardName = "Default";
};

}  // namespace tallyra
