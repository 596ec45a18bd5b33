// The one real-time wait of the tests: the condition is tried, `step` runs between
// tries (a frame, a transport's pump; a yield when none is given), and the
// wall-clock deadline fails the test with what was awaited instead of letting it
// hang. Real time is only for what runs beside the test (workers, processes,
// sockets); the frame clock is stepped, never waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

inline bool WaitWithDeadline(const std::function<bool()>& condition, const std::string& what,
                             const std::function<void()>& step = {},
                             std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "timed out waiting for " << what;
            return false;
        }
        if (step)
            step();
        else
            std::this_thread::yield();
    }
    return true;
}
