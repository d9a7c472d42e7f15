#pragma once
// Work that waits without holding the thread: a C++20 coroutine that suspends where it waits
// (an answer, a timer) and goes on from the event loop that delivers what it waited for. No
// nested event loop runs below a handler, so a window's close or a signal never finds itself
// under a step that is still on the stack.
//
// A Work starts only when it is awaited (co_await) or started as a root (start()). It belongs
// to whoever holds it: destroying a Work destroys its coroutine and, with it, every Work it is
// awaiting and every wait it is in, which disconnect themselves. That is how a tool cancels
// work whose window goes: nothing of it runs again, nothing resumes into a gone object.

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace kx72 {

template <typename T>
class Work;

namespace detail {

struct WorkPromiseBase {
    std::coroutine_handle<> continuation;  // the work awaiting this one
    std::function<void()> onEnded;         // a root's: told when it has ended
    std::exception_ptr error;

    struct Final {
        bool await_ready() noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
            WorkPromiseBase& p = self.promise();
            if (p.continuation)
                return p.continuation;
            // A root's owner may destroy the work from here: nothing touches it afterwards.
            if (p.onEnded) {
                const std::function<void()> ended = std::move(p.onEnded);
                ended();
            }
            return std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };

    std::suspend_always initial_suspend() noexcept { return {}; }
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct WorkPromise : WorkPromiseBase {
    std::optional<T> value;
    template <typename U>
    void return_value(U&& v) {
        value.emplace(std::forward<U>(v));
    }
    T take() {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct WorkPromise<void> : WorkPromiseBase {
    void return_void() noexcept {}
    void take() {
        if (error)
            std::rethrow_exception(error);
    }
};

}  // namespace detail

template <typename T = void>
class [[nodiscard]] Work {
public:
    struct promise_type : detail::WorkPromise<T> {
        Work get_return_object() { return Work(Handle::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Work() = default;
    Work(Work&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Work& operator=(Work&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    ~Work() { reset(); }

    // Awaited, it runs, and the awaiting work goes on with its result once it has ended.
    auto operator co_await() && noexcept {
        struct Awaiter {
            Handle handle;
            bool await_ready() const noexcept { return !handle || handle.done(); }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
                handle.promise().continuation = awaiting;
                return handle;
            }
            T await_resume() { return handle.promise().take(); }
        };
        return Awaiter{handle_};
    }

    // As a root: runs it up to its first wait; ended() is called when it has ended (inside
    // this call when it never waits). The holder may destroy the work from ended().
    void start(std::function<void()> ended = {}) {
        if (!handle_ || handle_.done())
            return;
        handle_.promise().onEnded = std::move(ended);
        handle_.resume();
    }
    bool running() const { return handle_ && !handle_.done(); }
    bool ended() const { return handle_ && handle_.done(); }
    // What the ended work came to (once).
    T take() { return handle_.promise().take(); }
    // Ends it where it waits, without going on: nothing of it runs again.
    void reset() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }

private:
    explicit Work(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// A wait that an event ends: a coroutine awaits it (co_await on the object), and whoever sees
// the event calls finish(), which resumes the coroutine there and then. Kept in the waiting
// coroutine's frame, so it goes with it; what calls finish() must be disconnected by then.
template <typename T>
class Waiting {
public:
    bool await_ready() const noexcept { return value_.has_value(); }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { waiting_ = waiting; }
    T await_resume() { return std::move(*value_); }
    // The first call counts; later ones change nothing.
    void finish(T value) {
        if (value_)
            return;
        value_.emplace(std::move(value));
        if (const std::coroutine_handle<> waiting = std::exchange(waiting_, {}))
            waiting.resume();
    }

private:
    std::optional<T> value_;
    std::coroutine_handle<> waiting_;
};

}  // namespace kx72
