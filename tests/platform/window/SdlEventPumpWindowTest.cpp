// The event pump is skipped only while the X connection is quiet, and input still
// arrives at once after a long rest.
#include "tests/platform/window/WindowFixture.h"

#include "platform/input/Input.h"
#include "platform/window/SdlEventPump.h"

#include <SDL.h>

namespace {
// Pumps and drains SDL's queue until two pumps in a row bring nothing.
void PumpUntilQuiet(SdlEventPump& pump) {
    for (int quiet = 0, round = 0; quiet < 2 && round < 100; ++round) {
        SDL_PumpEvents();
        int events = 0;
        for (SDL_Event event; SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;) ++events;
        pump.Pumped(events);
        quiet = events ? 0 : quiet + 1;
    }
}
} // namespace

class SdlEventPumpWindowTest : public WindowTest {};

TEST_F(SdlEventPumpWindowTest, SkipsOnlyAQuietConnectionAndNeverLongerThanItsLimit) {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SdlEventPump pump(window);
    EXPECT_TRUE(pump.ShouldPump({})) << "no pump yet";
    PumpUntilQuiet(pump);

    struct Case {
        const char* what;
        SdlEventPump::Frame frame;
        bool pumps;
    } cases[] = {
        {"a quiet connection", {}, false},
        {"a frame presented since the last pump", {true, false, false}, true},
        {"a controller open", {false, true, false}, true},
        {"text being edited", {false, false, true}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pump.ShouldPump(c.frame), c.pumps) << c.what;
        if (c.pumps) PumpUntilQuiet(pump);
    }

    PumpUntilQuiet(pump);
    for (int frame = 0; frame < SdlEventPump::kMaxSkipped; ++frame) EXPECT_FALSE(pump.ShouldPump({})) << frame;
    EXPECT_TRUE(pump.ShouldPump({})) << "the limit of frames without a pump";

    PumpUntilQuiet(pump);
    ASSERT_FALSE(pump.ShouldPump({}));
    backend->WarpPointer({300, 200}); // the server answers with a motion event
    EXPECT_TRUE(pump.ShouldPump({})) << "the connection has input";
}

// A window at rest for many frames (pumps skipped) still sees the pointer move on the
// next frame.
TEST_F(SdlEventPumpWindowTest, InputArrivesOnTheNextFrameAfterALongRest) {
    MakeCanvas();
    Frames(60);
    for (Vector2 at : {Vector2(200, 150), Vector2(640, 300)}) {
        backend->WarpPointer(at);
        Frames(1);
        EXPECT_NEAR(Input::MousePosition().x, at.x, 1.5f);
        EXPECT_NEAR(Input::MousePosition().y, at.y, 1.5f);
        Frames(60);
    }
}
