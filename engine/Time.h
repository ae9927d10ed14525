#pragma once

namespace engine {

class App;

// Engine time. Headless Apps run a virtual clock that moves one fixed step a frame (exact and fast in
// tests); the window backend follows the real clock. Written by the App at the start of every frame.
class Time {
public:
    // Seconds since the App started; the first frame is at 0.
    double Now() const { return now_; }
    // Seconds between this frame and the previous one.
    double DeltaTime() const { return deltaTime_; }
    // Frames begun so far; 1 during the first frame.
    long long FrameCount() const { return frameCount_; }

private:
    friend class App;
    void BeginFrame(double now, double deltaTime) {
        now_ = now;
        deltaTime_ = deltaTime;
        ++frameCount_;
    }

    double now_ = 0;
    double deltaTime_ = 0;
    long long frameCount_ = 0;
};

}  // namespace engine
