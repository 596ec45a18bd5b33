// The one real-time wait of the tests: the condition is tried, `step` runs between
// tries (a frame, a transport's pump; a yield when none is given), and the
// wall-clock deadline fails the test with what was awaited instead of letting it
// hang. Real time is only for what runs beside the test (workers, processes,
// sockets); the frame clock is stepped, never waited for.
// A wait that only gives a worker a moment (the test checks what it needs on its
// own) asks for AtDeadline::End: the deadline then ends the wait, not the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

enum class AtDeadline { Fail, End };

inline bool WaitWithDeadline(const std::function<bool()>& condition, const std::string& what,
                             const std::function<void()>& step = {},
                             std::chrono::milliseconds deadline = std::chrono::seconds(10),
                             AtDeadline atDeadline = AtDeadline::Fail) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            if (atDeadline == AtDeadline::Fail) ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        if (step)
            step();
        else
            std::this_thread::yield();
    }
    return true;
}

// A nap between tries, for waits on what another thread or process does.
inline std::function<void()> Nap(std::chrono::microseconds length) {
    return [length] { std::this_thread::sleep_for(length); };
}
