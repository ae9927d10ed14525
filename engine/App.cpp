/*
 * Builds the engine's parts, drives them one frame at a time and takes them down in a fixed order.
 * The Run methods are loops over Frame, which settles the clock first and then hands control to
 * the platform, the queued work and the components. The component passes share one list, gathered
 * afresh from the loaded scenes before each pass. frameIndex_ and the paused totals carry the
 * clock from frame to frame, and buildDepth_ holds back Awake calls until the outermost BuildScope
 * closes.
 */
#include "engine/App.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/Audio.h"
#include "engine/BuildScope.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Gui.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Random.h"
#include "engine/SceneManager.h"
#include "engine/Time.h"
#include "engine/Web.h"
#include "engine/internal/FontSet.h"
#include "engine/internal/HeadlessPlatform.h"
#include "engine/internal/PlatformFactory.h"
#include "engine/internal/SequenceRunner.h"
#include "engine/internal/TweenRunner.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Slack for comparing engine times, so that a sum rounded to just under its target does not cost
// one more frame.
constexpr double kTimeEpsilon = 1e-9;
// The window's clock never jumps by more than this in one frame (after a stall, a debugger stop).
constexpr double kMaxRealDeltaTime = 0.25;

// Counts from an arbitrary start, so only differences between two calls mean anything; setting the
// system's clock does not disturb it.
double WallSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Empty when the link cannot be read; paths built on it are then relative to the working
// directory.
fs::path ExecutableFolder() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe.parent_path();
}

}  // namespace

App::App(AppOptions options)
    : options_(std::move(options)),
      log_(std::make_unique<Log>()),
      time_(std::make_unique<Time>()),
      input_(std::make_unique<Input>()),
      random_(std::make_unique<Random>()),
      queue_(std::make_unique<MainThreadQueue>()) {
    dataDir_ = options_.dataDir.empty() ? DefaultDataDir() : options_.dataDir;
    assetsDir_ = options_.assetsDir.empty() ? DefaultAssetsDir() : options_.assetsDir;
    // A failure here is logged and start-up goes on; the error code keeps it from throwing.
    std::error_code error;
    fs::create_directories(dataDir_, error);
    if (error) {
        log_->Error("The data folder " + dataDir_.string() + " could not be made: " + error.message());
    }
    prefs_ = std::make_unique<Prefs>(dataDir_, *log_);
    sequences_ = std::make_unique<internal::SequenceRunner>(*this);
    tweens_ = std::make_unique<internal::TweenRunner>();
    events_ = std::make_unique<EventSystem>(*this);
    gui_ = std::make_unique<Gui>(internal::FontSet::Find(assetsDir_));
    std::string platformError;
    AppOptions platformOptions = options_;
    platformOptions.dataDir = dataDir_;  // the window keeps its size there
    platform_ = internal::CreatePlatform(platformOptions, &platformError);
    if (!platform_) {
        log_->Error("The window could not be opened (" + platformError + "); running headless");
        // AdvanceClock and the window test below read this option, so it must follow the fallback.
        options_.platform = PlatformKind::Headless;
        platform_ = std::make_unique<internal::HeadlessPlatform>(options_.width, options_.height);
    }
    // Only a window plays sound and opens addresses with the desktop; headless Apps stay silent and record.
    const bool window = options_.platform == PlatformKind::Window;
    time_->followsWallClock_ = window || options_.realtime;
    audio_ = std::make_unique<Audio>(*log_, window);
    web_ = std::make_unique<Web>(*log_, *queue_, window);
    scenes_ = std::make_unique<SceneManager>(*this);
}

BuildScope::BuildScope(App& app) : app_(app) {
    ++app_.buildDepth_;
}

BuildScope::~BuildScope() {
    app_.EndBuild();
}

void App::DeferAwake(Component& component) {
    // The weak pointer lets EndBuild skip a component destroyed before the scope closed, without
    // touching the raw pointer.
    pendingAwakes_.emplace_back(&component, component.alive_);
}

void App::EndBuild() {
    if (--buildDepth_ > 0) {
        return;
    }
    // Awakes may add components of their own; those wake at once, since no scope is open any more.
    auto pending = std::move(pendingAwakes_);
    // Emptied before the loop, as an Awake may open a BuildScope whose own EndBuild uses this
    // list.
    pendingAwakes_.clear();
    for (auto& [component, alive] : pending) {
        if (!alive.expired()) {
            component->Awake();
        }
    }
}

App::~App() {
    // Scenes first: OnDestroy may still read class-level state and services.
    scenes_->UnloadAll();
    sequences_->StopAll();
    // The maps only drop their shares here. destructionOrder_ still holds every object, and
    // popping from its back destroys the newest first.
    statics_.clear();
    services_.clear();
    while (!destructionOrder_.empty()) {
        destructionOrder_.pop_back();
    }
    scenes_.reset();
    web_.reset();
    audio_.reset();
    platform_.reset();
}

void App::SetPlatform(std::unique_ptr<Platform> platform) {
    // options_.platform stays as it was, so the clock keeps its headless or window rules whatever
    // is plugged in.
    platform_ = std::move(platform);
}

bool App::HasPlatform(PlatformKind kind) {
    return internal::PlatformAvailable(kind);
}

void App::Frame() {
    AdvanceClock();
    platform_->PollEvents(*this);
    input_->BeginFrame();
    events_->Process();
    queue_->RunPending();
    // A component started here gets its Update in this same frame; one added during the pass waits
    // for the next frame's Start.
    RunStarts();
    RunUpdates();
    tweens_->Update(time_->DeltaTime());
    sequences_->ResumeTimed();
    platform_->Render(*this);
    platform_->BeginGui(*this);
    RunGuiPass();
    platform_->EndGui(*this);
    sequences_->ResumeEndOfFrame();
    // Destroys wait until the last pass over frameComponents_, which holds raw pointers, is done.
    for (Scene* scene : scenes_->LoadedScenes()) {
        scene->DestroyRequested();
    }
    scenes_->ProcessLoads();
    platform_->EndFrame(*this);
}

void App::AdvanceClock() {
    const double step = options_.fixedStep;
    const bool headless = options_.platform == PlatformKind::Headless;
    const bool paced = headless ? options_.realtime : !platform_->PacesItself();
    if (frameIndex_ == 0) {
        wallStart_ = WallSeconds();
        nextFrameWall_ = wallStart_ + step;
    } else if (headless && paced) {
        // Headless time is frames times the step, so the frames keep to the wall clock's schedule.
        double due = wallStart_ + static_cast<double>(frameIndex_) * step;
        // Measured against the run's start, so sleep errors do not add up; a late frame gets no
        // wait, and the following ones catch up.
        double wait = due - WallSeconds();
        if (wait > 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    } else if (!headless) {
        // A window's time is the wall clock's: frames start a step apart, counted from the last one that
        // waited, so a run of frames the display paced (or a stall) brings no burst and no long sleep.
        const double wall = WallSeconds();
        if (paced && wall < nextFrameWall_) {
            std::this_thread::sleep_for(std::chrono::duration<double>(nextFrameWall_ - wall));
        }
        // With a step of 0.02 and a start due at 10.00, arriving at 9.99 sleeps 0.01 and sets
        // 10.02; arriving at 10.50 sets 10.52.
        nextFrameWall_ = paced ? std::max(nextFrameWall_, wall) + step : wall + step;
    }
    double realNow;
    double delta;
    if (headless) {
        // Multiplied rather than summed, so rounding does not build up over a long run.
        realNow = static_cast<double>(frameIndex_) * step;
        delta = step;
    } else {
        realNow = frameIndex_ == 0 ? 0 : WallSeconds() - wallStart_;
        // RealNow still gives the previous frame's time, because BeginFrame comes last. The first
        // frame has no predecessor and takes one step.
        delta = frameIndex_ == 0 ? step : std::min(realNow - time_->RealNow(), kMaxRealDeltaTime);
    }
    if (paused_ && frameIndex_ > 0) {
        ++pausedFrames_;
        pausedSeconds_ += realNow - time_->RealNow();
        delta = 0;
    }
    // With a step of 0.02, frame 100 is at 2.00. If frames 101 to 150 are paused, frame 150 gives
    // (150 - 50) * 0.02, still 2.00, and frame 151 gives 2.02.
    const double now =
        headless ? static_cast<double>(frameIndex_ - pausedFrames_) * step : realNow - pausedSeconds_;
    ++frameIndex_;
    time_->BeginFrame(now, delta, realNow);
}

bool App::PausedFor(const Object& object) const {
    return paused_ && &object.GetScene() != &scenes_->KeptScene();
}

// Callbacks may add objects or components, so the passes walk this copy and not the scenes' own
// lists.
void App::CollectComponents() {
    frameComponents_.clear();
    for (Scene* scene : scenes_->LoadedScenes()) {
        for (const auto& object : scene->Objects()) {
            if (!object->ActiveInHierarchy()) {
                continue;
            }
            for (const auto& component : object->Components()) {
                frameComponents_.push_back(component.get());
            }
        }
    }
}

void App::RunStarts() {
    CollectComponents();
    for (Component* component : frameComponents_) {
        // Activity is checked again here, since an earlier callback in the pass may have switched
        // this component off. One that is inactive or paused stays unstarted and is tried again
        // next frame.
        if (!component->started_ && component->IsActiveAndEnabled() && !PausedFor(component->GetObject())) {
            // Set before the call, so a component is not started twice.
            component->started_ = true;
            component->Start();
        }
    }
}

void App::RunUpdates() {
    CollectComponents();
    for (Component* component : frameComponents_) {
        if (component->started_ && component->IsActiveAndEnabled() && !PausedFor(component->GetObject())) {
            component->Update();
        }
    }
}

void App::RunGuiPass() {
    CollectComponents();
    for (Component* component : frameComponents_) {
        if (component->started_ && component->IsActiveAndEnabled() && !PausedFor(component->GetObject())) {
            component->OnGUI();
        }
    }
}

void App::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        Frame();
    }
}

void App::RunSeconds(double seconds) {
    double target = time_->RealNow() + seconds;
    // The first frame always runs, as it only puts the clock at 0. On a fresh App with a step of
    // 0.5, one second takes three frames: 0, 0.5 and 1.
    while (frameIndex_ == 0 || time_->RealNow() + kTimeEpsilon < target) {
        Frame();
    }
}

bool App::RunUntil(const std::function<bool()>& done, double maxSeconds) {
    double limit = time_->RealNow() + maxSeconds;
    while (!done()) {
        // Reached only after done() has failed, so a condition met by the last frame still counts.
        // If it holds at the outset, no frame runs.
        if (frameIndex_ > 0 && time_->RealNow() + kTimeEpsilon >= limit) {
            return false;
        }
        Frame();
    }
    return true;
}

int App::Run() {
    // Quit lets the current frame finish. The other Run methods do not look at it.
    while (!quitRequested_) {
        Frame();
    }
    return 0;
}

Vec2 App::CameraViewSize() {
    Vec2 screen = ScreenSize();
    if (auto* camera = scenes_->FindObjectOfType<Camera>()) {
        return camera->ViewSize(screen);
    }
    return Camera().ViewSize(screen);
}

bool App::Screenshot(const fs::path& path, std::string* error) {
    return platform_->Capture(*this, path, error);
}

fs::path App::DefaultDataDir() {
    // A relative or empty value is passed over and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return fs::path(xdg) / "tallyra";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "tallyra";
    }
    return fs::temp_directory_path() / "tallyra";
}

fs::path App::DefaultAssetsDir() {
    fs::path exe = ExecutableFolder();
    std::error_code error;
    for (const fs::path& candidate :
         {exe / "assets", exe.parent_path() / "assets", exe.parent_path() / "share" / "tallyra",
          fs::path("/usr/share/tallyra")}) {
        // The error code makes an unreadable candidate count as absent instead of throwing.
        if (fs::is_directory(candidate, error)) {
            return candidate;
        }
    }
    // Returned even though no such folder was found, so callers must cope with missing files.
    return exe.parent_path() / "assets";
}

}  // namespace engine
