#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Log;
class Sprite;
}  // namespace engine

namespace sdk::ads {

// The interstitial advert service: one full-screen advert at a time is loaded, shown and closed. Its adverts
// are house adverts: a picture of our own, drawn by the game's presenter with a close button.
//
// Answers (loaded, failed, closed) come from Update, which its owner calls once per frame on the main thread.
// A failed load is answered no sooner than kRetrySpacing seconds after the previous failure, so an owner that
// asks again at once after every failure does not spin.
class Interstitial {
public:
    static constexpr double kRetrySpacing = 10;

    // Shows the advert; the presenter calls `close` when the player closes it.
    using Presenter =
        std::function<void(const std::shared_ptr<engine::Sprite>& advert, std::function<void()> close)>;

    explicit Interstitial(engine::Log& log);

    void Initialize(const std::string& applicationId);
    // Where the house advert's picture comes from; none means there is nothing to load. The picture is
    // asked for when the advert first shows, so one that is never shown costs nothing.
    using Picture = std::function<std::shared_ptr<engine::Sprite>()>;
    void SetHouseAdvert(Picture picture) {
        picture_ = std::move(picture);
        advert_ = nullptr;
    }
    void SetPresenter(Presenter presenter) { presenter_ = std::move(presenter); }

    void Load(const std::string& unitId);
    bool IsLoaded() const { return state_ == State::Loaded; }
    bool IsShowing() const { return state_ == State::Showing; }
    // Shows a loaded advert; false when none is loaded.
    bool Show();

    // Delivers the answers that are due at engine time `now`.
    void Update(double now);

    std::function<void()> onLoaded;
    std::function<void(const std::string& reason)> onFailedToLoad;
    std::function<void()> onClosed;

private:
    enum class State { Idle, Loading, Loaded, Showing };

    engine::Log& log_;
    std::string applicationId_;
    std::string unitId_;
    Picture picture_;
    std::shared_ptr<engine::Sprite> advert_;  // once asked for
    Presenter presenter_;
    State state_ = State::Idle;
    double lastFailure_ = -kRetrySpacing;
    bool closedPending_ = false;
};

}  // namespace sdk::ads
