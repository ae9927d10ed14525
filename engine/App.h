#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/AppOptions.h"
#include "engine/Math.h"
#include "engine/Platform.h"

namespace engine {

class Audio;
class Component;
class EventSystem;
class Gui;
class Input;
class Log;
class MainThreadQueue;
class Object;
class Prefs;
class Random;
class SceneManager;
class Time;
class Web;

namespace internal {
class SequenceRunner;
class TweenRunner;
}  // namespace internal

// One running game: one "device". It owns the engine (log, prefs, clock, input, random numbers, scenes,
// the main-thread queue, the UI event system, the platform), the services later attached to it, and the
// game's class-level state. Nothing of a game lives in C++ statics, so two Apps in one process are two
// independent devices (two phones in one room, in a test).
//
// A frame runs, in order: the input step (platform events, then UI pointer and focus handling, so button
// handlers run here); work posted to the main-thread queue (service answers, remote calls); Start of new
// components; Update; punch tweens; sequences whose seconds or condition waits are over; the platform's
// render and the OnGUI pass; end-of-frame waits; destroys; a requested scene load.
//
// Paused (SetPaused), the current scene stands still, as a phone's game does under a full-screen advert:
// its components neither start nor update nor take part in the OnGUI pass, its sequences do not resume,
// and the game's clock (Time::Now) and with it every countdown and tween holds. A scene loaded while
// paused is paused too. The kept objects run on, on the held clock, so whatever paused the game can take
// the input that ends the pause; input, service answers and drawing go on as ever.
class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Log& GetLog() { return *log_; }
    Prefs& GetPrefs() { return *prefs_; }
    Time& GetTime() { return *time_; }
    Input& GetInput() { return *input_; }
    Random& GetRandom() { return *random_; }
    SceneManager& GetSceneManager() { return *scenes_; }
    MainThreadQueue& GetMainThreadQueue() { return *queue_; }
    EventSystem& GetEventSystem() { return *events_; }
    Audio& GetAudio() { return *audio_; }
    Web& GetWeb() { return *web_; }
    // The OnGUI pass (Dear ImGui); the platform draws it.
    Gui& GetGui() { return *gui_; }
    Platform& GetPlatform() { return *platform_; }
    // Replaces the platform (the window platform plugs in here; tests may plug their own).
    void SetPlatform(std::unique_ptr<Platform> platform);
    const AppOptions& Options() const { return options_; }

    // One frame. Headless: the clock moves one fixed step (and, with `realtime`, waits for the wall clock).
    void Frame();
    void RunFrames(int count);
    // Frames until engine time has moved on by `seconds` (real time: pauses count).
    void RunSeconds(double seconds);
    // Frames until `done` holds after a frame, for at most `maxSeconds` of engine time (real time: pauses
    // count); whether it held.
    bool RunUntil(const std::function<bool()>& done, double maxSeconds);
    // Frames until Quit; returns the exit code (0).
    int Run();
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // Pauses or resumes the current scene (see above). From the next frame on, the game's clock holds or
    // moves again; the components stop or go on at once.
    void SetPaused(bool paused) { paused_ = paused; }
    bool Paused() const { return paused_; }
    // Whether the object stands still now: the App is paused and the object is not a kept one.
    bool PausedFor(const Object& object) const;

    // Where the game keeps its files (prefs, working copies, screenshots); created at start.
    const std::filesystem::path& DataDir() const { return dataDir_; }
    // The packaged, read-only assets (quiz.db, pictures, sounds, fonts).
    const std::filesystem::path& AssetsDir() const { return assetsDir_; }
    // In pixels.
    Vec2 ScreenSize() const { return platform_->ScreenSize(); }
    // The width and height of the first active camera's view in world units (10 units high without one).
    Vec2 CameraViewSize();
    // Writes the screen as a PNG file; false with `error` set when the platform cannot.
    bool Screenshot(const std::filesystem::path& path, std::string* error = nullptr);

    // This App's one instance of T, default-constructed on first use and kept until the App ends. Every field
    // the game calls class-level or static lives in such a struct.
    template <class T>
    T& Statics();

    // Services (SDK clients and the like) by type. Service<T> expects one to be set.
    template <class T>
    void SetService(std::unique_ptr<T> service);
    template <class T>
    T* FindService();
    template <class T>
    T& Service();

    // Whether this build has that kind of platform (the window platform may be missing).
    static bool HasPlatform(PlatformKind kind);
    static std::filesystem::path DefaultDataDir();
    static std::filesystem::path DefaultAssetsDir();

    // Engine parts that components and tweens use; not for game code.
    internal::SequenceRunner& Sequences() { return *sequences_; }
    internal::TweenRunner& Tweens() { return *tweens_; }

private:
    friend class BuildScope;
    friend class Object;

    // Awake waits while a BuildScope is open (see BuildScope.h).
    bool Building() const { return buildDepth_ > 0; }
    void DeferAwake(Component& component);
    void EndBuild();

    void AdvanceClock();
    void RunStarts();
    void RunUpdates();
    void RunGuiPass();
    void CollectComponents();

    AppOptions options_;
    std::filesystem::path dataDir_;
    std::filesystem::path assetsDir_;
    std::unique_ptr<Log> log_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<Time> time_;
    std::unique_ptr<Input> input_;
    std::unique_ptr<Random> random_;
    std::unique_ptr<MainThreadQueue> queue_;
    std::unique_ptr<internal::SequenceRunner> sequences_;
    std::unique_ptr<internal::TweenRunner> tweens_;
    std::unique_ptr<EventSystem> events_;
    std::unique_ptr<Gui> gui_;  // outlives the platform, which draws it
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Web> web_;
    int buildDepth_ = 0;
    std::vector<std::pair<Component*, std::weak_ptr<void>>> pendingAwakes_;

    // Class-level state and services, destroyed in reverse order of creation after the scenes.
    std::unordered_map<std::type_index, std::shared_ptr<void>> statics_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::shared_ptr<void>> destructionOrder_;

    std::vector<Component*> frameComponents_;
    long long frameIndex_ = 0;
    double wallStart_ = 0;
    double lastWall_ = 0;
    // With a window: when the next frame may start, on the wall clock.
    double nextFrameWall_ = 0;
    // The game's clock leaves out paused time: whole frames headless (so it stays exact), seconds with a
    // window.
    long long pausedFrames_ = 0;
    double pausedSeconds_ = 0;
    bool paused_ = false;
    bool quitRequested_ = false;
};

template <class T>
T& App::Statics() {
    auto& slot = statics_[std::type_index(typeid(T))];
    if (!slot) {
        slot = std::make_shared<T>();
        destructionOrder_.push_back(slot);
    }
    return *static_cast<T*>(slot.get());
}

template <class T>
void App::SetService(std::unique_ptr<T> service) {
    std::shared_ptr<T> shared(std::move(service));
    auto& slot = services_[std::type_index(typeid(T))];
    if (slot) {
        std::erase(destructionOrder_, slot);
    }
    slot = shared;
    destructionOrder_.push_back(shared);
}

template <class T>
T* App::FindService() {
    auto found = services_.find(std::type_index(typeid(T)));
    return found == services_.end() ? nullptr : static_cast<T*>(found->second.get());
}

template <class T>
T& App::Service() {
    T* service = FindService<T>();
    if (service == nullptr) {
        std::fprintf(stderr, "App::Service: no service of type %s was set\n", typeid(T).name());
        std::abort();
    }
    return *service;
}

}  // namespace engine
