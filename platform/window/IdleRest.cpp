/*
 * Rules out a rest first, then picks its length by whether the window shows.
 */
#include "platform/window/IdleRest.h"

double IdleRest::Allowance(const State& state) {
    if (state.asked || state.videoPlaying || state.controllersOpen || state.editingText) return 0;
    if (state.quietFrames < kQuietFrames) return 0;
    return state.visible ? kVisibleRest : kHiddenRest;
}
