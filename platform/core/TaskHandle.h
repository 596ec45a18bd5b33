// A handle of a frame task. Handles compare equal when they name the same task; an
// empty handle names none. A handle outlives its task harmlessly: after the end it
// reports not running and Stop does nothing. co_await of a handle waits for that
// task's end.
#pragma once

#include "platform/core/TaskState.h"

#include <memory>
#include <string>

class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<TaskState> state) : state(std::move(state)) {}

    bool IsEmpty() const { return !state; }
    explicit operator bool() const { return !IsEmpty(); }
    bool IsStarted() const { return state && state->status != TaskStatus::Created; }
    bool IsRunning() const { return state && state->status == TaskStatus::Running; }
    bool HasEnded() const { return state && state->status == TaskStatus::Ended; }

    // Starts a task made with Component::CreateTask; its first step runs before this
    // returns. Starting a started or empty handle does nothing.
    void Start() const;
    // Ends the task at its current wait: no further step runs and its locals are
    // destroyed (at once, or as soon as the step that asked returns). A task that
    // was made but not started is left alone.
    void Stop() const;

    std::string Name() const { return state ? state->name : std::string(); }
    // What the task waits for now ("next frame", "0.5 s", ...), for developer panels.
    std::string WaitingFor() const;

    friend bool operator==(const TaskHandle& a, const TaskHandle& b) { return a.state == b.state; }

    struct EndAwaiter;
    EndAwaiter operator co_await() const;

    const std::shared_ptr<TaskState>& State() const { return state; }

private:
    std::shared_ptr<TaskState> state;
};
