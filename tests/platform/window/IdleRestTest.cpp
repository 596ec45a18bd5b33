// When a window's loop may rest, and how long.
#include "platform/window/IdleRest.h"

#include <gtest/gtest.h>

// Runs a table of window states through IdleRest::Allowance and compares each result with the
// exact rest expected. The quiet count is tested on both sides of its limit: kQuietFrames earns a
// rest, one frame fewer gives 0, whether the window is visible or hidden.
TEST(IdleRestTest, RestsOnlyAfterQuietFramesAndNeverWhileSomethingPlaysOrIsTyped) {
    constexpr std::uint64_t kQuiet = IdleRest::kQuietFrames;
    struct Case {
        const char* what;
        IdleRest::State state;
        double rest;
    } cases[] = {
        {"visible, quiet", {true, kQuiet, false, false, false, false}, IdleRest::kVisibleRest},
        {"hidden, quiet", {false, kQuiet, false, false, false, false}, IdleRest::kHiddenRest},
        {"a frame short of quiet", {true, kQuiet - 1, false, false, false, false}, 0},
        {"hidden, a frame short of quiet", {false, kQuiet - 1, false, false, false, false}, 0},
        {"a frame asked for", {true, kQuiet, true, false, false, false}, 0},
        {"a video playing", {true, kQuiet, false, true, false, false}, 0},
        {"a video playing, hidden (its sound)", {false, kQuiet, false, true, false, false}, 0},
        {"a controller open", {true, kQuiet, false, false, true, false}, 0},
        {"text being edited", {true, kQuiet, false, false, false, true}, 0},
    };
    // The comparison is exact, so Allowance must hand back the constants themselves, and the label
    // names the failing row.
    for (const Case& c : cases) EXPECT_EQ(IdleRest::Allowance(c.state), c.rest) << c.what;
}
