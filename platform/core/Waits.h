// What a frame task can wait for, as co_await expressions:
//   co_await NextFrame();            after the per-frame steps of the next frame
//   co_await EndOfFrame();           after this frame's GUI pass (or the next one's)
//   co_await WaitSeconds(0.5);       0.5 s of scaled frame time
//   co_await WaitUntil(condition);   the condition, tested once a frame from the next on
//   co_await handle;                 another task's end (TaskHandle)
//   co_await std::move(task);        a child task run to its end (Task)
#pragma once

#include "platform/core/Scheduler.h"
#include "platform/core/Task.h"

#include <coroutine>
#include <functional>
#include <string>
#include <utility>

namespace WaitsDetail {
inline TaskState& StateOf(std::coroutine_handle<Task::promise_type> handle) { return *handle.promise().state; }
} // namespace WaitsDetail

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> handle) const {
        Scheduler::Current()->QueueNextFrame(WaitsDetail::StateOf(handle));
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> handle) const {
        Scheduler::Current()->QueueEndOfFrame(WaitsDetail::StateOf(handle));
    }
    void await_resume() const noexcept {}
};

struct WaitSeconds {
    double seconds;
    explicit WaitSeconds(double seconds) : seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> handle) const {
        Scheduler::Current()->QueueSeconds(WaitsDetail::StateOf(handle), seconds);
    }
    void await_resume() const noexcept {}
};

// A condition that already holds does not wait at all.
struct WaitUntil {
    std::function<bool()> condition;
    std::string what;
    explicit WaitUntil(std::function<bool()> condition, std::string what = "condition")
        : condition(std::move(condition)), what(std::move(what)) {}
    bool await_ready() const { return !condition || condition(); }
    void await_suspend(std::coroutine_handle<Task::promise_type> handle) {
        TaskState& state = WaitsDetail::StateOf(handle);
        Scheduler::Current()->QueueCondition(state, std::move(condition));
        state.SetWait("condition", what);
    }
    void await_resume() const noexcept {}
};

struct TaskHandle::EndAwaiter {
    std::shared_ptr<TaskState> awaited;
    bool await_ready() const noexcept { return !awaited || awaited->status == TaskStatus::Ended; }
    void await_suspend(std::coroutine_handle<Task::promise_type> handle) const {
        TaskState& state = WaitsDetail::StateOf(handle);
        std::shared_ptr<TaskState> target = awaited;
        Scheduler::Current()->QueueCondition(state, [target] { return target->status == TaskStatus::Ended; });
        state.SetWait("task", "task " + target->name);
    }
    void await_resume() const noexcept {}
};

inline TaskHandle::EndAwaiter TaskHandle::operator co_await() const { return EndAwaiter{state}; }
