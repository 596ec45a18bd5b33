// What a frame task can wait for, as co_await expressions:
//   co_await NextFrame();            after the per-frame steps of the next frame
//   co_await EndOfFrame();           after this frame's GUI pass (or the next one's)
//   co_await WaitSeconds(0.5);       0.5 s of scaled frame time
//   co_await WaitUnscaledSeconds(1); 1 s of unscaled time, tested like a condition
//   co_await WaitUntil(condition);   the condition, tested once a frame from the next on
//   co_await handle;                 another task's end (TaskHandle)
//   T x = co_await std::move(task);  a child task run to its end, and its result
//   co_await operation;              a platform operation's end (OperationWait.h)
//   bool ended = co_await WithTimeout(wait, 2.0);  the wait, or 2 s, whichever first:
//                                    true when the wait ended (also when both did)
//   std::size_t i = co_await FirstOf(a, b, ...);   the first of several waits to end:
//                                    its place in the list (the lowest of those that
//                                    ended in the same frame)
// Inside WithTimeout and FirstOf every wait is tested once a frame from the next on,
// with the condition waits (so an EndOfFrame there counts as the next frame); a wait
// that has already ended ends them at once. A wait's condition that throws ends the
// task (logged with its name).
#pragma once

#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"
#include "platform/core/Time.h"

#include <array>
#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

template <class Promise>
concept FrameTaskPromise = std::derived_from<Promise, TaskPromiseBase>;

namespace WaitsDetail {
template <class Promise>
TaskState& StateOf(std::coroutine_handle<Promise> handle) {
    return *handle.promise().state;
}
} // namespace WaitsDetail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <FrameTaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const noexcept {
        Scheduler::Current()->QueueNextFrame(handle.promise(), handle);
    }
    void await_resume() const noexcept {}
    // As one of several waits: ended at the first test, the next frame.
    std::function<bool()> AsCondition() const {
        Scheduler* scheduler = Scheduler::Current();
        return [scheduler, armed = scheduler->FrameCount()] { return scheduler->FrameCount() > armed; };
    }
    std::string What() const { return "next frame"; }
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    template <FrameTaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const {
        Scheduler::Current()->QueueEndOfFrame(WaitsDetail::StateOf(handle));
    }
    void await_resume() const noexcept {}
    std::function<bool()> AsCondition() const { return NextFrame().AsCondition(); }
    std::string What() const { return "end of frame"; }
};

struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double seconds) : seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    template <FrameTaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const {
        Scheduler::Current()->QueueSeconds(WaitsDetail::StateOf(handle), seconds);
    }
    void await_resume() const noexcept {}
    std::function<bool()> AsCondition() const {
        Scheduler* scheduler = Scheduler::Current();
        return [scheduler, end = scheduler->ScaledTime() + seconds] { return scheduler->TimeReached(end); };
    }
    std::string What() const {
        char text[32];
        std::snprintf(text, sizeof text, "%g s", seconds);
        return text;
    }
};

// N seconds of unscaled time (a time scale of 0, a paused program, does not stop
// it): for scripts and timeouts that watch the program from outside. Tested once a
// frame from the next on, like a condition.
struct WaitUnscaledSeconds {
    double seconds;
    explicit WaitUnscaledSeconds(double seconds) : seconds(seconds) {}
    std::function<bool()> AsCondition() const {
        return [end = Time::UnscaledTime() + seconds] { return Time::UnscaledTime() >= end; };
    }
    std::string What() const { return WaitSeconds(seconds).What() + " unscaled"; }
};

// A condition that already holds does not wait at all.
struct WaitUntil {
    std::function<bool()> condition;
    std::string what;
    explicit WaitUntil(std::function<bool()> condition, std::string what = "condition")
        : condition(std::move(condition)), what(std::move(what)) {}
    bool await_ready() const { return !condition || condition(); }
    template <FrameTaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        TaskState& state = WaitsDetail::StateOf(handle);
        Scheduler::Current()->QueueCondition(state, std::move(condition));
        state.SetWait("condition", what);
    }
    void await_resume() const noexcept {}
    std::function<bool()> AsCondition() const {
        return condition ? condition : [] { return true; };
    }
    std::string What() const { return what; }
};

struct TaskHandle::EndAwaiter {
    std::shared_ptr<TaskState> awaited;
    bool await_ready() const noexcept { return !awaited || awaited->status == TaskStatus::Ended; }
    template <FrameTaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) const {
        TaskState& state = WaitsDetail::StateOf(handle);
        Scheduler::Current()->QueueCondition(state, AsCondition());
        state.SetWait("task", What());
    }
    void await_resume() const noexcept {}
    std::function<bool()> AsCondition() const {
        return [target = awaited] { return !target || target->status == TaskStatus::Ended; };
    }
    std::string What() const { return "task " + (awaited ? awaited->name : std::string()); }
};

inline TaskHandle::EndAwaiter TaskHandle::operator co_await() const { return EndAwaiter{state}; }

inline WaitUntil operator co_await(const WaitUnscaledSeconds& wait) {
    return WaitUntil(wait.AsCondition(), wait.What());
}

// What WithTimeout and FirstOf can combine: any wait above, and a task handle, but
// not a child task (start it with a handle and wait for the handle instead).
template <class Wait>
concept PollableWait = requires(const Wait& wait) {
    { wait.AsCondition() } -> std::convertible_to<std::function<bool()>>;
    { wait.What() } -> std::convertible_to<std::string>;
};

namespace WaitsDetail {
// A task handle stands for the wait for that task's end.
template <class Wait>
const Wait& Pollable(const Wait& wait) {
    return wait;
}
inline TaskHandle::EndAwaiter Pollable(const TaskHandle& handle) { return handle.operator co_await(); }

template <class Wait>
concept Combinable = PollableWait<std::remove_cvref_t<decltype(Pollable(std::declval<const Wait&>()))>>;

// Waits for the first of `conditions` to hold; `ended` is its index then.
class FirstConditionAwaiter {
public:
    FirstConditionAwaiter(std::vector<std::function<bool()>> conditions, std::string what)
        : conditions(std::move(conditions)), what(std::move(what)) {}
    bool await_ready() { return Test(); }
    template <FrameTaskPromise Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        TaskState& state = StateOf(handle);
        // The entry is tested only while the task waits here, so `this` (in the task's
        // frame) outlives every test.
        Scheduler::Current()->QueueCondition(state, [this] { return Test(); });
        state.SetWait("condition", what);
    }

protected:
    bool Test() {
        for (std::size_t i = 0; i < conditions.size(); ++i)
            if (conditions[i]()) {
                ended = i;
                return true;
            }
        return false;
    }
    std::vector<std::function<bool()>> conditions;
    std::string what;
    std::size_t ended = 0;
};
} // namespace WaitsDetail

enum class TimeScale { Scaled, Unscaled };

class WithTimeout : public WaitsDetail::FirstConditionAwaiter {
public:
    // The time is scaled frame time unless TimeScale::Unscaled is asked for.
    template <WaitsDetail::Combinable Wait>
    WithTimeout(const Wait& wait, double seconds, TimeScale scale = TimeScale::Scaled)
        : FirstConditionAwaiter({WaitsDetail::Pollable(wait).AsCondition(), TimeCondition(seconds, scale)},
                                WaitsDetail::Pollable(wait).What() + " within " + WaitSeconds(seconds).What()) {}
    // True when the wait ended, false when the time ran out first.
    bool await_resume() const noexcept { return ended == 0; }

private:
    static std::function<bool()> TimeCondition(double seconds, TimeScale scale) {
        return scale == TimeScale::Scaled ? WaitSeconds(seconds).AsCondition()
                                          : WaitUnscaledSeconds(seconds).AsCondition();
    }
};

class FirstOf : public WaitsDetail::FirstConditionAwaiter {
public:
    template <WaitsDetail::Combinable... Waits>
    requires(sizeof...(Waits) >= 1) explicit FirstOf(const Waits&... waits)
        : FirstConditionAwaiter({WaitsDetail::Pollable(waits).AsCondition()...},
                                "first of " + std::to_string(sizeof...(Waits)) + " waits") {}
    // The place in the list of the wait that ended.
    std::size_t await_resume() const noexcept { return ended; }
};
