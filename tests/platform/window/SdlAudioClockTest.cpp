// The heard time of the window backend's sound device between two takes of its
// callback: it starts a buffer behind what was taken, goes on at the device's pace
// (at any playback speed), joins the next take without a jump, and never runs past
// what was taken.
#include "platform/window/SdlAudioOutput.h"

#include <gtest/gtest.h>

namespace {

constexpr int kRate = 48000;
constexpr int kBuffer = 1024;
constexpr double kBufferSeconds = double(kBuffer) / kRate;

TEST(SdlAudioClock, TheHeardTimeMovesAtTheDevicesPaceBetweenTakesAndStopsAtWhatWasTaken) {
    struct Case {
        double speed; // media seconds per second heard
        double since; // wall seconds after the take
        double expected;
    };
    const double took = 10.0;
    for (Case c : {Case{1.0, 0.0, took - kBufferSeconds}, Case{1.0, kBufferSeconds / 2, took - kBufferSeconds / 2},
                   Case{1.0, kBufferSeconds, took}, Case{1.0, 1.0, took}, Case{1.0, -0.5, took - kBufferSeconds},
                   Case{2.0, 0.0, took - 2 * kBufferSeconds}, Case{2.0, kBufferSeconds / 2, took - kBufferSeconds},
                   Case{0.5, kBufferSeconds / 4, took - 0.375 * kBufferSeconds}}) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", " + std::to_string(c.since) + " s after the take");
        EXPECT_NEAR(SdlAudioOutput::HeardTime(took, c.speed / kRate, kBuffer, kRate, c.since), c.expected, 1e-9);
    }
    EXPECT_EQ(SdlAudioOutput::HeardTime(0.01, 1.0 / kRate, kBuffer, kRate, 0.0), 0.0) << "never before the start";
}

TEST(SdlAudioClock, TakesABufferApartJoinWithoutAJump) {
    for (double speed : {0.5, 1.0, 1.5, 3.0}) {
        const double step = speed / kRate;
        double took = 3.0;
        for (int take = 0; take < 5; ++take) {
            const double endOfThis = SdlAudioOutput::HeardTime(took, step, kBuffer, kRate, kBufferSeconds);
            took += kBuffer * step;
            const double startOfNext = SdlAudioOutput::HeardTime(took, step, kBuffer, kRate, 0.0);
            EXPECT_NEAR(endOfThis, startOfNext, 1e-9) << speed << "x, take " << take;
        }
    }
}

} // namespace
