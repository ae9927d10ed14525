#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Time;

namespace internal {

enum class WaitKind { None, Seconds, EndOfFrame, Until };

// What a running sequence waits for. One state is shared by a sequence and the sequences it awaits, so
// the runner always resumes the innermost one (`leaf`).
struct SequenceState {
    const Time* time = nullptr;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    double until = 0;
    long long frameSet = 0;
    std::function<bool()> condition;
    std::exception_ptr error;
    bool finished = false;
};

}  // namespace internal

// A timed sequence: a coroutine that runs a few steps with waits between them.
//
//     engine::Sequence Controller::Reveal() {
//         panel->SetActive(true);
//         co_await engine::WaitSeconds{1};
//         panel->SetActive(false);
//     }
//     ...
//     StartSequence(Reveal());
//
// Nothing runs until Component::StartSequence, which runs the first step inside the call. Later steps run
// on the main thread between frames (see the awaitables below). A sequence ends with the component or
// object that started it, at any wait; its locals are destroyed then. A sequence can `co_await` another
// Sequence: the inner one runs at once and the outer one goes on when it has finished. A sequence that
// throws is ended and its error logged.
class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle handle) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::shared_ptr<internal::SequenceState> state;
        std::coroutine_handle<> continuation;

        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { state->error = std::current_exception(); }
    };

    // Awaiting another sequence runs it to its end as part of this one.
    struct Awaiter {
        Handle child;
        bool await_ready() { return !child || child.done(); }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> parent) {
            child.promise().state = parent.promise().state;
            child.promise().continuation = parent;
            return child;
        }
        void await_resume() {}
    };

    Sequence() = default;
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Sequence() { Reset(); }

    Awaiter operator co_await() && { return Awaiter{handle_}; }

    // For the runner: hands over the coroutine.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    explicit Sequence(Handle handle) : handle_(handle) {}
    void Reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }

    Handle handle_;
};

// Waits for that many seconds of engine time; resumes in the first later frame whose time has reached it.
struct WaitSeconds {
    double seconds = 0;

    bool await_ready() const { return false; }
    void await_suspend(Sequence::Handle handle) const;
    void await_resume() const {}
};

// Resumes at the end of the current frame, after drawing, before destroys and scene loads.
struct WaitEndOfFrame {
    bool await_ready() const { return false; }
    void await_suspend(Sequence::Handle handle) const;
    void await_resume() const {}
};

// Goes on at once if the condition holds; otherwise tests it once per frame, after Update, and resumes
// in the first frame where it holds.
struct WaitUntil {
    std::function<bool()> condition;

    bool await_ready() const { return condition(); }
    void await_suspend(Sequence::Handle handle);
    void await_resume() const {}
};

}  // namespace engine
