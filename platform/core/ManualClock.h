// The test clock: every frame lasts a fixed step, and a test may move time on by
// any amount, taken by the next frame. Nothing ever sleeps.
#pragma once

#include "platform/core/Clock.h"

class ManualClock : public Clock {
public:
    explicit ManualClock(double step = 1.0 / 60.0) : step(step) {}
    double WaitForNextFrame() override {
        double delta = step + pending;
        pending = 0;
        return delta;
    }
    void SetStep(double seconds) { step = seconds; }
    double Step() const { return step; }
    // The next frame's delta grows by this much.
    void Move(double seconds) { pending += seconds; }

private:
    double step;
    double pending = 0;
};
