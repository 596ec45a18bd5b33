// A frame task: a coroutine that runs on the main thread in steps, waiting between
// them with co_await (see Waits.h). Task<T> gives a T (co_return value;), Task<>
// gives nothing. A Task value is an unstarted task; give it to Component::StartTask
// (runs the first step at once) or co_await it from another task to run it as a
// child to its end: `T value = co_await child();`. A Task dropped unstarted is freed.
// A child that ends without its result (it failed with an exception, or was stopped
// through its handle) ends the task awaiting a result too, with a log line; a
// Task<> child ending so lets its parent go on.
#pragma once

#include "platform/core/TaskPromise.h"
#include "platform/core/TaskState.h"

#include <concepts>
#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

template <class T>
class Task;

namespace TaskDetail {

// Where a child's co_return value goes: a slot in its parent's awaiter, which lives
// in the parent's frame as long as the child runs.
template <class T>
struct ResultPromise : TaskPromiseBase {
    std::optional<T>* result = nullptr;
    template <class V>
    requires std::convertible_to<V, T>
    void return_value(V&& value) {
        if (result) result->emplace(std::forward<V>(value));
    }
};

template <>
struct ResultPromise<void> : TaskPromiseBase {
    void return_void() noexcept {}
};

// The parts of a child's start that do not depend on its result type (Task.cpp).
// False when the child ended in its first step (the parent then goes straight on).
bool StartChild(std::coroutine_handle<> child, TaskPromiseBase& childPromise, std::string name,
                TaskPromiseBase& parent);
[[noreturn]] void ThrowNoResult(const std::string& childName);

template <class T>
struct ChildAwaiter {
    std::coroutine_handle<typename Task<T>::promise_type> child;
    std::string name;
    std::conditional_t<std::is_void_v<T>, char, std::optional<T>> result{};

    bool await_ready() const noexcept { return !child; }
    template <class Promise>
    requires std::derived_from<Promise, TaskPromiseBase>
    bool await_suspend(std::coroutine_handle<Promise> parent) {
        if constexpr (!std::is_void_v<T>) child.promise().result = &result;
        auto started = std::exchange(child, {});
        return StartChild(started, started.promise(), name, parent.promise());
    }
    T await_resume() {
        if constexpr (!std::is_void_v<T>) {
            if (!result) ThrowNoResult(name);
            return std::move(*result);
        }
    }
};

} // namespace TaskDetail

template <class T = void>
class Task {
public:
    struct promise_type : TaskDetail::ResultPromise<T> {
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;
    using ResultType = T;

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

    // co_await of a Task from inside a task runs it as a child to its end and gives
    // its result. The child's first step runs at once; stopping the parent stops it.
    TaskDetail::ChildAwaiter<T> operator co_await() && { return {Release(), "child task"}; }
    // A child with a name, for the developer panels: co_await std::move(task).Named("x").
    TaskDetail::ChildAwaiter<T> Named(std::string childName) && { return {Release(), std::move(childName)}; }

private:
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};

// A task of any result type, as the scheduler takes it over (StartTask, CreateTask):
// made from a Task<T> by moving it in; owns the frame until the scheduler adopts it.
// The result of a task started this way is dropped.
class AnyTask {
public:
    AnyTask() = default;
    template <class T>
    AnyTask(Task<T>&& task) { // NOLINT: converting on purpose, StartTask(Fetch()) reads best
        auto handle = task.Release();
        if (!handle) return;
        frame = handle;
        promise = &handle.promise();
    }
    AnyTask(AnyTask&& other) noexcept
        : frame(std::exchange(other.frame, {})), promise(std::exchange(other.promise, nullptr)) {}
    AnyTask& operator=(AnyTask&& other) noexcept {
        if (this != &other) {
            Reset();
            frame = std::exchange(other.frame, {});
            promise = std::exchange(other.promise, nullptr);
        }
        return *this;
    }
    AnyTask(const AnyTask&) = delete;
    AnyTask& operator=(const AnyTask&) = delete;
    ~AnyTask() { Reset(); }

    bool IsValid() const { return static_cast<bool>(frame); }
    // Gives the frame up to the caller, which owns it from then on.
    std::pair<std::coroutine_handle<>, TaskPromiseBase*> Release() {
        return {std::exchange(frame, {}), std::exchange(promise, nullptr)};
    }

private:
    void Reset() {
        if (frame) frame.destroy();
        frame = {};
        promise = nullptr;
    }
    std::coroutine_handle<> frame;
    TaskPromiseBase* promise = nullptr;
};
