// How long a window's loop may rest (sleep past its next frame) when nothing on it
// moves: after kQuietFrames frames in a row that were not drawn, kVisibleRest while the
// window shows, kHiddenRest while it is minimized or hidden (nobody sees it). Input,
// a worker's hand-over and the next timed wait end a rest at once either way, so the
// length only bounds how late a step that polls (a condition wait, a per-frame check)
// sees what changed on its own. No rest at all while a frame is asked for, a video
// plays where it is seen or heard, a game controller is open (its state is read by
// polling) or text is being edited (the caret blinks; an input method talks to the
// window).
#pragma once

#include <cstdint>

class IdleRest {
public:
    struct State {
        bool visible = true;
        std::uint64_t quietFrames = 0;
        bool asked = false;
        bool videoPlaying = false;
        bool controllersOpen = false;
        bool editingText = false;
    };

    static constexpr std::uint64_t kQuietFrames = 30; // half a second at 60 frames a second
    static constexpr double kVisibleRest = 0.1;
    static constexpr double kHiddenRest = 0.25;

    // Seconds; 0 for none.
    static double Allowance(const State& state);
};
