// A one-way stop flag that sleeping handler threads can wait on: waits end early
// once the service stops, so a configured delay or throttle never holds up Stop().
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class StopSignal {
public:
    // False when the signal was raised before the time ran out.
    bool WaitFor(std::chrono::steady_clock::duration duration);
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    void Raise();
    void Reset();
    bool IsRaised() const;

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool raised = false;
};
