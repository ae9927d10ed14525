#pragma once

#include <string>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class FontStyle { Normal, Bold, Italic, BoldItalic };

// A label drawn inside its RectTransform. Sizes are in reference units. With `wrap` the text breaks into
// lines at the rectangle's width; with `bestFit` it is drawn at the largest size from bestFitMaxSize down to
// bestFitMinSize that fits the rectangle.
class Text : public Component {
public:
    std::string text;
    int fontSize = 40;
    FontStyle fontStyle = FontStyle::Normal;
    Color color = Color::Black();
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool bestFit = false;
    int bestFitMinSize = 10;
    int bestFitMaxSize = 60;
    float lineSpacing = 1;
};

}  // namespace engine
