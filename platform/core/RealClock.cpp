/*
 * Sleeps until the next frame's slot and returns the seconds since the previous call, 0 on the
 * first.
 */
#include "platform/core/RealClock.h"

#include <thread>

double RealClock::WaitForNextFrame() {
    Steady::time_point now = Steady::now();
    if (!begun) {
        begun = true;
        last = nextSlot = now;
        return 0;
    }
    if (rate > 0) {
        auto slot = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(1.0 / rate));
        // Counting from the previous slot, not from now, keeps late wake-ups from adding up.
        nextSlot += slot;
        if (nextSlot < now) nextSlot = now; // a long frame does not cause a burst after it
        std::this_thread::sleep_until(nextSlot);
        now = Steady::now();
    }
    double delta = std::chrono::duration<double>(now - last).count();
    last = now;
    return delta;
}
