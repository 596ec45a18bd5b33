/*
 * Advances the scaled and unscaled clocks together, once per BeginFrame.
 */
#include "platform/core/Time.h"

Time::State Time::state;

void Time::BeginFrame(double unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    state.frameCount += 1;
    if (state.frameCount == 0) unscaledDelta = 0; // the first frame starts the clock at zero
    state.unscaledDelta = static_cast<float>(unscaledDelta);
    state.delta = static_cast<float>(unscaledDelta * state.scale);
    // At scale 0.5, a 0.02 s frame adds 0.02 here and 0.01 to time.
    state.unscaledTime += unscaledDelta;
    state.time += unscaledDelta * state.scale;
}

void Time::Reset() {
    float scale = 1;
    // The count returns to -1, so the next frame adds no time.
    state = State{};
    state.scale = scale;
}
