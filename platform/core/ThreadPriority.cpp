#include "platform/core/ThreadPriority.h"

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>

bool ThreadPriority::MarkCurrentAsBackground() {
    sched_param parameters{};
    parameters.sched_priority = 0; // the only one the batch class takes
    return pthread_setschedparam(pthread_self(), SCHED_BATCH, &parameters) == 0;
}

bool ThreadPriority::IsCurrentBackground() {
    int policy = 0;
    sched_param parameters{};
    return pthread_getschedparam(pthread_self(), &policy, &parameters) == 0 && policy == SCHED_BATCH;
}
#else
bool ThreadPriority::MarkCurrentAsBackground() { return false; }
bool ThreadPriority::IsCurrentBackground() { return false; }
#endif
