// The wall clock: paces frames to a target rate by sleeping out the rest of each
// frame's time slot, or not at all when the rate is 0 (a display that waits for
// its vertical blank paces itself).
#pragma once

#include "platform/core/Clock.h"

#include <chrono>

class RealClock : public Clock {
public:
    explicit RealClock(double framesPerSecond = 60) : rate(framesPerSecond) {}
    double WaitForNextFrame() override;
    double RealTimeSlot() const override { return rate > 0 ? 1.0 / rate : 0; }
    void SetRate(double framesPerSecond) { rate = framesPerSecond; }

private:
    using Steady = std::chrono::steady_clock;
    double rate;
    bool begun = false;
    Steady::time_point last;
    Steady::time_point nextSlot;
};
