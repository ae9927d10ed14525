#pragma once

namespace engine {

class App;

// Engine time. Headless Apps run a virtual clock that moves one fixed step a frame (exact and fast in
// tests); the window backend follows the real clock. Written by the App at the start of every frame.
//
// The game's clock stands still while the App is paused (App::SetPaused): countdowns, sequences and tweens
// read it, so a paused scene resumes where it stood. The real clock counts on through pauses.
class Time {
public:
    // Seconds the game has run since the App started, pauses left out; the first frame is at 0.
    double Now() const { return now_; }
    // Seconds of game time between this frame and the previous one: 0 while paused.
    double DeltaTime() const { return deltaTime_; }
    // Seconds since the App started, pauses included: what a person waiting in front of the screen counts.
    double RealNow() const { return realNow_; }
    // Frames begun so far; 1 during the first frame.
    long long FrameCount() const { return frameCount_; }
    // Whether the frames follow the wall clock (a window, or a real-time headless App), so that a frame that
    // runs long is late; on the virtual clock a frame lasts its fixed step whatever its work costs.
    bool FollowsWallClock() const { return followsWallClock_; }

private:
    friend class App;
    void BeginFrame(double now, double deltaTime, double realNow) {
        now_ = now;
        deltaTime_ = deltaTime;
        realNow_ = realNow;
        ++frameCount_;
    }

    double now_ = 0;
    double deltaTime_ = 0;
    double realNow_ = 0;
    long long frameCount_ = 0;
    bool followsWallClock_ = false;
};

}  // namespace engine
