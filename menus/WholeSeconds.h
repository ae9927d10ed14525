#pragma once

namespace tallyra {

// Whole seconds of engine time from `start` to `now`, as the countdowns count them. The clock is a sum of
// frame steps that binary fractions cannot hold exactly, so a second that is up can come out a hair short
// (1.999999... - 0.999999...); the slack, far below a frame, keeps such a step in the frame it is due.
inline int WholeSecondsSince(double start, double now) {
    constexpr double kSlack = 1e-6;
    return static_cast<int>(now - start + kSlack);
}

}  // namespace tallyra
