// Where the loop's frame deltas come from. WaitForNextFrame returns the unscaled
// seconds since the previous frame began.
#pragma once

class Clock {
public:
    virtual ~Clock() = default;
    virtual double WaitForNextFrame() = 0;
    // The seconds between frames when the clock sleeps out real time, else 0 (a manual
    // clock, or a display that paces itself): the loop rests only on such a clock.
    virtual double RealTimeSlot() const { return 0; }
};
