#include "platform/core/TaskHandle.h"

#include "platform/core/Scheduler.h"
#include "platform/core/TaskPromise.h"

// A task is started and stopped by the scheduler that made it, whichever is current
// (an engine being destroyed while a newer one exists stops its own tasks).
void TaskHandle::Start() const {
    if (state && state->scheduler) state->scheduler->Start(state);
}

void TaskHandle::Stop() const {
    if (state && state->scheduler) state->scheduler->Stop(state);
}

std::string TaskHandle::WaitingFor() const { return state ? state->WaitingFor() : std::string(); }

// A next-frame wait is noted only in the promise, to keep its queueing short.
std::string TaskState::WaitingFor() const {
    if (scheduler && scheduler->WaitsForNextFrame(*this)) return "next frame";
    return hasDetail ? waitDetail : std::string(waitKind);
}
