#pragma once

#include <string_view>

namespace tallyra {

// The maps a hand-made room can be set to; the room browser shows their names. Every map leads to the quiz.
enum class Map { BedRock = 0, Springfield = 1, Gotham = 2, SouthPark = 3 };

inline constexpr int kMapCount = 4;

// The map's own name, as the room browser shows it.
constexpr std::string_view MapName(Map map) {
    switch (map) {
        case Map::BedRock:
            return "BedRock";
        case Map::Springfield:
            return "Springfield";
        case Map::Gotham:
            return "Gotham";
        case Map::SouthPark:
            return "SouthPark";
    }
    return "";
}

}  // namespace tallyra
