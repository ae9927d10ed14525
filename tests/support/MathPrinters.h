#pragma once

#include <ostream>

#include "engine/Math.h"
#include "engine/internal/WindowFit.h"

// Readable test failures for the engine's value types (found by GoogleTest through their namespace).
namespace engine {

inline void PrintTo(Vec2 v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ")";
}
inline void PrintTo(Vec3 v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(Color c, std::ostream* out) {
    *out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline void PrintTo(Rect r, std::ostream* out) {
    *out << "{x " << r.x << ", y " << r.y << ", w " << r.width << ", h " << r.height << "}";
}

}  // namespace engine

namespace engine::internal {

inline void PrintTo(const WindowArea& area, std::ostream* out) {
    *out << area.width << " x " << area.height << " at " << area.x << "," << area.y;
}

}  // namespace engine::internal
