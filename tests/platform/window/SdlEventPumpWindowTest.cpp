// The event pump is skipped only while the X connection is quiet, and input still
// arrives at once after a long run of quiet frames; the loop's rest while nothing moves.
#include "tests/platform/window/WindowFixture.h"

#include "platform/input/Input.h"
#include "platform/window/IdleRest.h"
#include "platform/window/SdlEventPump.h"

#include <SDL.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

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

// The loop may rest once nothing has been drawn for a while, longer while the window
// is hidden, and not while a frame is asked for or right after one was drawn.
TEST_F(SdlEventPumpWindowTest, AStillWindowMayRestAndAHiddenOneLonger) {
    SceneObject& canvas = MakeCanvas();
    MakeImage("Panel", canvas, {20, 20, 100, 60}, Color::Green());
    Frames(2);
    EXPECT_EQ(backend->RestAllowance(), 0) << "just drawn";
    Frames(static_cast<int>(IdleRest::kQuietFrames));
    EXPECT_EQ(backend->RestAllowance(), IdleRest::kVisibleRest) << "nothing drawn for half a second";
    backend->RequestFrame();
    EXPECT_EQ(backend->RestAllowance(), 0) << "a frame asked for";
    Frames(1);
    EXPECT_EQ(backend->RestAllowance(), 0) << "the frame asked for was drawn";

    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_HideWindow(window);
    Frames(static_cast<int>(IdleRest::kQuietFrames) + 2);
    EXPECT_EQ(backend->RestAllowance(), IdleRest::kHiddenRest) << "nobody sees a hidden window";
    SDL_ShowWindow(window);
    Frames(1);
    EXPECT_EQ(backend->RestAllowance(), 0) << "shown again: drawn";
}

// A rest ends when the wake descriptor is raised (a worker's hand-over), and the
// frame after a rest leaves the input that came to the next frame.
TEST_F(SdlEventPumpWindowTest, ARestEndsForAHandOverAndItsFrameLeavesTheInputToTheNext) {
    MakeCanvas();
    backend->WarpPointer({200, 150});
    Frames(40);
    ASSERT_NEAR(Input::MousePosition().x, 200, 1.5f);

    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    std::uint64_t one = 1, taken = 0;
    ASSERT_EQ(write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_FALSE(backend->Rest(30, wake)) << "something already waits: no rest";
    ASSERT_EQ(read(wake, &taken, sizeof taken), static_cast<ssize_t>(sizeof taken));
    Frames(1);

    auto began = std::chrono::steady_clock::now();
    std::thread worker([wake] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::uint64_t raise = 1;
        [[maybe_unused]] ssize_t written = write(wake, &raise, sizeof raise);
    });
    EXPECT_TRUE(backend->Rest(30, wake));
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20)) << "woken, not timed out";
    close(wake);
    Frames(1);

    ASSERT_TRUE(backend->Rest(0.02, -1)) << "nothing waits: a short rest";
    backend->WarpPointer({640, 300});
    Frames(1);
    EXPECT_NEAR(Input::MousePosition().x, 200, 1.5f) << "the frame that ends a rest reads no input";
    Frames(1);
    EXPECT_NEAR(Input::MousePosition().x, 640, 1.5f) << "the next one does";
}
