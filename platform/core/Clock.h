// Where the loop's frame deltas come from. WaitForNextFrame returns the unscaled
// seconds since the previous frame began.
#pragma once

class Clock {
public:
    virtual ~Clock() = default;
    virtual double WaitForNextFrame() = 0;
};
