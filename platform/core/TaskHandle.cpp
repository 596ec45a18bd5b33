#include "platform/core/TaskHandle.h"

#include "platform/core/Scheduler.h"

void TaskHandle::Start() const {
    if (state && Scheduler::Current()) Scheduler::Current()->Start(state);
}

void TaskHandle::Stop() const {
    if (state && Scheduler::Current()) Scheduler::Current()->Stop(state);
}

std::string TaskHandle::WaitingFor() const { return state ? state->WaitingFor() : std::string(); }
