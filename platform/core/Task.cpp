/*
 * Starts an awaited child task and hands control back to its parent when it ends. StartChild gives
 * the child's frame a TaskState, starts it, and links the two states only if the child is still
 * unfinished. When a coroutine reaches its final suspend point, Finished reports it to the
 * scheduler and returns the frame to resume next: the waiting parent's, or a no-op.
 */
#include "platform/core/Task.h"

#include "platform/core/Log.h"
#include "platform/core/Scheduler.h"

std::coroutine_handle<> TaskPromiseBase::Finished(TaskPromiseBase& promise) noexcept {
    TaskState* state = promise.state;
    if (!state) return std::noop_coroutine();
    // parent->child.reset() below may drop the last other reference to this state.
    std::shared_ptr<TaskState> keep = state->shared_from_this();
    Scheduler* scheduler = state->scheduler ? state->scheduler : Scheduler::Current();
    if (scheduler) scheduler->Finish(*state);
    // A parent that awaits this child goes on at once, in the same step.
    std::shared_ptr<TaskState> parent = std::move(state->parent);
    // A child ending inside StartChild isn't yet in parent->child, so this test fails and the
    // parent isn't resumed here.
    if (parent && parent->child.get() == state && parent->status == TaskStatus::Running && !parent->stopRequested) {
        parent->child.reset();
        parent->SetWait("running");
        return parent->frame;
    }
    return std::noop_coroutine();
}

void TaskPromiseBase::unhandled_exception() {
    std::string name = state ? state->name : std::string("?");
    try {
        // Rethrown only to reach its message; swallowing it here lets the coroutine go on to its
        // final suspend point.
        throw;
    } catch (const std::exception& error) {
        Log::Error("Frame task " + name + " failed: " + error.what());
    } catch (...) {
        Log::Error("Frame task " + name + " failed");
    }
}

namespace TaskDetail {

bool StartChild(std::coroutine_handle<> child, TaskPromiseBase& childPromise, std::string name,
                TaskPromiseBase& parentPromise) {
    TaskState* parent = parentPromise.state;
    Scheduler* scheduler = parent->scheduler ? parent->scheduler : Scheduler::Current();
    auto childState = std::make_shared<TaskState>();
    childState->frame = child;
    childState->promise = &childPromise;
    childState->name = std::move(name);
    childState->owner = parent->owner;
    childState->scheduler = scheduler;
    // Set before Start, because Finished reads it if the first step ends the child.
    childPromise.state = childState.get();
    childState->parent = parent->shared_from_this();
    scheduler->Start(childState);
    if (childState->status == TaskStatus::Ended) return false; // done in its first step
    parent->child = childState;
    parent->SetWait("task", "task " + childState->name);
    return true;
}

void ThrowNoResult(const std::string& childName) {
    throw std::runtime_error("the child task " + childName + " ended without its result");
}

} // namespace TaskDetail
