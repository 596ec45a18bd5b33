// Frame time as the running code sees it: fixed at the start of each frame by the
// loop. Scaled values follow the time scale; unscaled ones do not.
#pragma once

#include <cstdint>

class Time {
public:
    static double FrameTime() { return state.time; } // scaled, seconds since the first frame
    static double UnscaledTime() { return state.unscaledTime; }
    static float Delta() { return state.delta; } // scaled delta of this frame
    static float UnscaledDelta() { return state.unscaledDelta; }
    static float Scale() { return state.scale; }
    static void SetScale(float scale) { state.scale = scale < 0 ? 0 : scale; }
    static std::int64_t FrameCount() { return state.frameCount; }

    // Used by the loop (and by tests that build a frame by hand).
    static void BeginFrame(double unscaledDelta);
    static void Reset();

private:
    struct State {
        double time = 0;
        double unscaledTime = 0;
        float delta = 0;
        float unscaledDelta = 0;
        float scale = 1;
        std::int64_t frameCount = -1;
    };
    static State state;
};
