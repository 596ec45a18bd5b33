/*
 * Guards a flag with a mutex and wakes every waiter when it is raised. The flag stays set until
 * Reset, so later waits return at once.
 */
#include "refservice/StopSignal.h"

bool StopSignal::WaitFor(std::chrono::steady_clock::duration duration)
{
    return WaitUntil(std::chrono::steady_clock::now() + duration);
}

bool StopSignal::WaitUntil(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(mutex);
    // wait_until returns the flag's value, so true here means the full time passed.
    return !changed.wait_until(lock, deadline, [this] { return raised; });
}

void StopSignal::Raise()
{
    {
        std::lock_guard lock(mutex);
        raised = true;
    }
    changed.notify_all();
}

void StopSignal::Reset()
{
    std::lock_guard lock(mutex);
    raised = false;
}

bool StopSignal::IsRaised() const
{
    std::lock_guard lock(mutex);
    return raised;
}
