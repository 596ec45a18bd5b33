#include "platform/core/Task.h"

#include "platform/core/Log.h"
#include "platform/core/Scheduler.h"

std::coroutine_handle<> Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> handle) noexcept {
    TaskState* state = handle.promise().state;
    if (!state) return std::noop_coroutine();
    std::shared_ptr<TaskState> keep = state->shared_from_this();
    Scheduler* scheduler = Scheduler::Current();
    if (scheduler) scheduler->Finish(*state);
    // A parent that awaits this child goes on at once, in the same step.
    std::shared_ptr<TaskState> parent = std::move(state->parent);
    if (parent && parent->child.get() == state && parent->status == TaskStatus::Running && !parent->stopRequested) {
        parent->child.reset();
        parent->SetWait("running");
        return parent->frame;
    }
    return std::noop_coroutine();
}

void Task::promise_type::unhandled_exception() {
    std::string name = state ? state->name : std::string("?");
    try {
        throw;
    } catch (const std::exception& error) {
        Log::Error("Frame task " + name + " failed: " + error.what());
    } catch (...) {
        Log::Error("Frame task " + name + " failed");
    }
}

bool Task::ChildAwaiter::await_suspend(std::coroutine_handle<promise_type> parentHandle) {
    Scheduler* scheduler = Scheduler::Current();
    TaskState* parent = parentHandle.promise().state;
    auto childState = scheduler->Create(Task(child), name, parent->owner);
    child = {};
    childState->parent = parent->shared_from_this();
    scheduler->Start(childState);
    if (childState->status == TaskStatus::Ended) return false; // done in its first step
    parent->child = childState;
    parent->SetWait("task", "task " + childState->name);
    return true;
}
