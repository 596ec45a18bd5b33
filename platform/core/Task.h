// A frame task: a coroutine that runs on the main thread in steps, waiting between
// them with co_await (see Waits.h). A Task value is an unstarted task; give it to
// Component::StartTask (runs the first step at once) or co_await it from another
// task to run it as a child to its end. A Task that is dropped unstarted is freed.
#pragma once

#include "platform/core/TaskState.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <utility>

class Task {
public:
    struct promise_type {
        TaskState* state = nullptr;

        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> handle) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : handle(handle) {}
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool IsValid() const { return static_cast<bool>(handle); }
    // Hands the coroutine frame over to a task state, which owns it from then on.
    Handle Release() { return std::exchange(handle, {}); }

    // co_await of a Task from inside a task runs it as a child to its end. The
    // child's first step runs at once; stopping the parent stops the child.
    struct ChildAwaiter {
        Handle child;
        std::string name;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(std::coroutine_handle<promise_type> parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{Release(), "child task"}; }
    // A child with a name, for the developer panels: co_await std::move(task).Named("x").
    ChildAwaiter Named(std::string childName) && { return ChildAwaiter{Release(), std::move(childName)}; }

private:
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};
