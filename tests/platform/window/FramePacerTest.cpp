/*
 * Feeds sequences of frames to a FramePacer and compares its draw-or-skip answers and its counters
 * with expected ones. The main test is a table: visibility and focus are set for a frame, then the
 * pacer is asked about it. Steps must run in the order listed, because an answer depends on the
 * frames before it. The second test asks the pacer directly and reads its totals.
 */
#include "platform/window/FramePacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Rows are filled by position, so the order of the fields matters. The expected answer, drawn,
// stands before the last two inputs so that rows which don't need those can leave them out as
// false.
struct Step {
    double time;
    // Stands for the picture's content: a repeated value means nothing changed since the earlier
    // frame.
    std::uint64_t fingerprint;
    bool sceneMoved, video, asked;
    bool visible, focused;
    bool drawn;
    bool widgetsMoved = false, covered = false;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

constexpr double kFrame = 1.0 / 60;

} // namespace

// Each case runs its frames through one pacer; every frame's decision is checked.
TEST(FramePacerTest, DrawsWhatChangedAndWhatWasAskedSkipsTheRest) {
    // Throttled cases expect draws at 0, 2 and 4 frames, one every 1/30 second. In the last case
    // fingerprint 2 is skipped at frame 1 and drawn at frame 2 though it has not changed since, so
    // the comparison has to be with the last drawn picture, not the last one seen.
    const std::vector<Case> cases = {
        {"the first frame is drawn, an unchanged one is not, a change is",
         {{0, 1, false, false, false, true, true, true},
          {kFrame, 1, false, false, false, true, true, false},
          {2 * kFrame, 2, false, false, false, true, true, true},
          {3 * kFrame, 2, false, false, false, true, true, false}}},
        {"an asked frame is drawn though nothing changed",
         {{0, 1, false, false, false, true, true, true},
          {kFrame, 1, false, false, true, true, true, true},
          {2 * kFrame, 1, false, false, false, true, true, false}}},
        {"minimized or hidden draws nothing, asked or changed; shown again draws",
         {{0, 1, false, false, false, true, true, true},
          {kFrame, 2, true, false, true, false, true, false},
          {2 * kFrame, 3, true, false, false, false, false, false},
          {3 * kFrame, 3, false, false, true, true, true, true}}},
        {"unfocused with a moving scene: every second frame at 60 Hz",
         {{0, 1, true, false, false, true, false, true},
          {kFrame, 2, true, false, false, true, false, false},
          {2 * kFrame, 3, true, false, false, true, false, true},
          {3 * kFrame, 4, true, false, false, true, false, false},
          {4 * kFrame, 5, true, false, false, true, false, true}}},
        {"unfocused with a video playing: every frame",
         {{0, 1, true, true, false, true, false, true},
          {kFrame, 2, true, true, false, true, false, true},
          {2 * kFrame, 3, true, true, false, true, false, true}}},
        {"unfocused, only the widgets change: every frame",
         {{0, 1, false, false, false, true, false, true},
          {kFrame, 2, false, false, false, true, false, true},
          {2 * kFrame, 3, false, false, false, true, false, true}}},
        {"widgets covering most of the window over a moving scene: every second frame",
         {{0, 1, true, false, false, true, true, true, false, true},
          {kFrame, 2, true, false, false, true, true, false, false, true},
          {2 * kFrame, 3, true, false, false, true, true, true, false, true},
          {3 * kFrame, 4, true, false, false, true, true, false, false, true}}},
        {"covering widgets that change, or a foreground video: every frame",
         {{0, 1, true, false, false, true, true, true, true, true},
          {kFrame, 2, true, false, false, true, true, true, true, true},
          {2 * kFrame, 3, true, true, false, true, true, true, false, true},
          {3 * kFrame, 4, true, true, false, true, true, true, false, true}}},
        {"a change skipped while throttled is drawn next time, not lost",
         {{0, 1, true, false, false, true, false, true},
          {kFrame, 2, true, false, false, true, false, false},
          {2 * kFrame, 2, true, false, false, true, false, true},
          {3 * kFrame, 2, false, false, false, true, false, false}}},
    };
    for (const Case& c : cases) {
        // A new pacer for each case, since every case starts with fingerprint 1 and expects that
        // first frame to be drawn.
        FramePacer pacer;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            // Set before the question, as the answer has to reflect this frame's state. Both are
            // repeated even when unchanged, and that repetition must not cause a draw by itself.
            pacer.SetVisible(step.visible);
            pacer.SetFocused(step.focused);
            bool drawn = pacer.ShouldDraw({step.time, step.fingerprint, step.sceneMoved, step.video, step.asked,
                                           step.widgetsMoved, step.covered});
            EXPECT_EQ(drawn, step.drawn) << c.name << ", frame " << i;
        }
    }
}

TEST(FramePacerTest, CountsFramesDrawnAndSkipped) {
    FramePacer pacer;
    // Visibility and focus are left at the pacer's initial state. The same fingerprint three times
    // means one draw and two skips.
    pacer.ShouldDraw({0, 1, false, false, false});
    pacer.ShouldDraw({kFrame, 1, false, false, false});
    pacer.ShouldDraw({2 * kFrame, 1, false, false, false});
    EXPECT_EQ(pacer.FramesDrawn(), 1u);
    EXPECT_EQ(pacer.FramesSkipped(), 2u);
}
