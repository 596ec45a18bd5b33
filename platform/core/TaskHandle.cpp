#include "platform/core/TaskHandle.h"

#include "platform/core/Scheduler.h"
#include "platform/core/TaskPromise.h"

void TaskHandle::Start() const {
    if (state && Scheduler::Current()) Scheduler::Current()->Start(state);
}

void TaskHandle::Stop() const {
    if (state && Scheduler::Current()) Scheduler::Current()->Stop(state);
}

std::string TaskHandle::WaitingFor() const { return state ? state->WaitingFor() : std::string(); }

// A next-frame wait is noted only in the promise, to keep its queueing short.
std::string TaskState::WaitingFor() const {
    Scheduler* scheduler = Scheduler::Current();
    if (scheduler && scheduler->WaitsForNextFrame(*this)) return "next frame";
    return hasDetail ? waitDetail : std::string(waitKind);
}
