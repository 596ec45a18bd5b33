// Input by name: the binding table, frame edges, touches, the controller and the
// virtual sources scripts use. Each test starts from a reset feed.
#include "platform/input/Input.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/input/Clipboard.h"
#include "platform/input/InputBindings.h"

#include <gtest/gtest.h>

#include <memory>

// The tests in this fixture make no engine and share the feed that Input::Feed returns. Resetting
// it before and after each test keeps held keys, touches and virtual sources from leaking into the
// next one.
class InputTest : public ::testing::Test {
protected:
    InputTest() { feed().Reset(); }
    ~InputTest() override { feed().Reset(); }
    static InputFeed& feed() { return Input::Feed(); }
    // Events given to the feed show in Input's answers only after the next NewFrame, which also
    // ends the one-frame edges of the frame before. Tests therefore send events first, then call
    // this, then read.
    static void Frame() { feed().NewFrame(); }
};

// The value is what the axis reads while this key alone is held.
struct AxisKeyCase {
    const char* axis;
    const char* key;
    float value;
};

TEST_F(InputTest, KeysDriveTheLogicalAxesOfTheTable) {
    const AxisKeyCase cases[] = {
        {"Horizontal", "left", -1},     {"Horizontal", "right", 1}, {"Vertical", "down", -1},
        {"Vertical", "up", 1},          {"AuxHorizontal", "j", -1}, {"AuxHorizontal", "l", 1},
        {"AuxVertical", "k", -1},       {"AuxVertical", "i", 1},    {"LeftTrigger", "page down", 1},
        {"RightTrigger", "page up", 1},
    };
    for (const auto& c : cases) {
        feed().KeyDown(c.key);
        Frame();
        EXPECT_FLOAT_EQ(Input::GetAxis(c.axis), c.value) << c.axis << " by " << c.key;
        // Releasing the key before the next case matters: with "left" still held, "right" would
        // read 0 instead of 1.
        feed().KeyUp(c.key);
        Frame();
        EXPECT_FLOAT_EQ(Input::GetAxis(c.axis), 0) << c.axis << " released";
    }
    feed().KeyDown("left");
    feed().KeyDown("right");
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0) << "opposite keys cancel";
}

TEST_F(InputTest, ControllerSticksHaveADeadZoneAndUpIsPositive) {
    // The edge of the dead zone lies between 0.18 and 0.19 on this evidence. Values outside it
    // pass through unscaled: 0.19 stays 0.19 and does not restart from 0.
    const std::pair<float, float> cases[] = {{0.1f, 0}, {-0.18f, 0}, {0.19f, 0.19f}, {0.5f, 0.5f}, {-1, -1}};
    for (auto [raw, expected] : cases) {
        feed().ControllerAxisMove(ControllerAxis::LeftX, raw);
        feed().ControllerAxisMove(ControllerAxis::RightY, raw);
        Frame();
        EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), expected) << raw;
        // The same raw value is sent to both sticks, so only the sign differs: raw 0.5 gives
        // Horizontal 0.5 and AuxVertical -0.5.
        EXPECT_FLOAT_EQ(Input::GetAxis("AuxVertical"), -expected) << "SDL's y grows downwards: " << raw;
    }
    // The pad's direction buttons feed the same axis as the stick, at full deflection.
    feed().ControllerButtonDown(ControllerButton::DPadUp);
    feed().ControllerAxisMove(ControllerAxis::LeftX, 0);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);
}

// Follows one press through its frames: the down edge with held, held alone, the up edge without
// held, then nothing. Reading twice within a frame gives the same answer, since only NewFrame
// moves the state on.
TEST_F(InputTest, ButtonsGoDownAndUpForOneFrameEach) {
    feed().KeyDown("escape");
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Cancel"));
    EXPECT_TRUE(Input::GetButton("Cancel"));
    EXPECT_TRUE(Input::GetKeyDown("escape"));
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("Cancel")) << "down lasts one frame";
    EXPECT_TRUE(Input::GetButton("Cancel"));
    feed().KeyUp("escape");
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Cancel"));
    EXPECT_FALSE(Input::GetButton("Cancel"));
    Frame();
    EXPECT_FALSE(Input::GetButtonUp("Cancel"));
    feed().ControllerButtonDown(ControllerButton::B);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Cancel")) << "the controller's B is Cancel too";
}

// Both edges must survive when the key is already up by the time the frame starts; comparing only
// the state at each frame would miss the tap. AnyKeyDown sees the tap too, while AnyKey does not
// count it as held.
TEST_F(InputTest, APressAndReleaseBetweenTwoPollsStillCounts) {
    feed().KeyDown("space");
    feed().KeyUp("space");
    feed().MouseButtonDown(0);
    feed().MouseButtonUp(0);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown("space"));
    EXPECT_TRUE(Input::GetKeyUp("space"));
    EXPECT_TRUE(Input::GetKey("space")) << "a tap counts as held in its frame";
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::AnyKeyDown());
    EXPECT_FALSE(Input::AnyKey());
    Frame();
    EXPECT_FALSE(Input::GetKey("space"));
}

// A tap shorter than a frame (down and up between two polls) moves, goes back and
// presses as a longer press does: in its frame the axis and the buttons see it held.
TEST_F(InputTest, ATapWithinOneFrameDrivesAxesAndHeldButtons) {
    struct Case {
        const char* key;
        const char* axis;
        float value;
    } cases[] = {{"down", "Vertical", -1}, {"up", "Vertical", 1}, {"right", "Horizontal", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        feed().KeyDown(c.key);
        feed().KeyUp(c.key);
        Frame();
        EXPECT_EQ(Input::GetAxis(c.axis), c.value);
        // The tap is worth exactly one frame, so the axis is back at 0 without a further event.
        Frame();
        EXPECT_EQ(Input::GetAxis(c.axis), 0);
    }
    feed().KeyDown("escape");
    feed().KeyUp("escape");
    // The controller's A is bound to Submit, so this covers a tap on a second kind of device
    // beside the keyboard.
    feed().ControllerButtonDown(ControllerButton::A);
    feed().ControllerButtonUp(ControllerButton::A);
    Frame();
    EXPECT_TRUE(Input::GetButton("Cancel"));
    EXPECT_TRUE(Input::GetButtonDown("Cancel"));
    EXPECT_TRUE(Input::GetButton("Submit"));
    Frame();
    EXPECT_FALSE(Input::GetButton("Cancel"));
    EXPECT_FALSE(Input::GetButton("Submit"));
}

TEST_F(InputTest, TriggersAreButtonsAboveHalfWay) {
    feed().ControllerAxisMove(ControllerAxis::LeftTrigger, 0.4f);
    Frame();
    EXPECT_FALSE(Input::GetButton("LeftTrigger"));
    EXPECT_FLOAT_EQ(Input::GetAxis("LeftTrigger"), 0.4f);
    // The down edge comes from crossing the threshold, not from leaving zero: the trigger was
    // already at 0.4.
    feed().ControllerAxisMove(ControllerAxis::LeftTrigger, 0.9f);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("LeftTrigger"));
    Frame();
    EXPECT_FALSE(Input::GetButtonDown("LeftTrigger"));
    EXPECT_TRUE(Input::GetButton("LeftTrigger"));
    feed().ControllerAxisMove(ControllerAxis::LeftTrigger, 0);
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("LeftTrigger"));
    // A key stands for a full pull of 1, which is above the threshold, so it presses the trigger's
    // button as well.
    feed().KeyDown("page up");
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("RightTrigger"));
}

TEST_F(InputTest, MouseMotionIsTheMouseXAxis) {
    EXPECT_FALSE(Input::MousePresent());
    feed().MouseMove({100, 50});
    Frame();
    EXPECT_TRUE(Input::MousePresent());
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "the first position is no motion";
    // Motion is the difference between frames, scaled by a tenth: x goes from 100 to 130 and reads
    // 3, y from 50 to 40 and reads -1. The y axis is not flipped here, unlike the controller's
    // stick.
    feed().MouseMove({130, 40});
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1);
    EXPECT_EQ(Input::MousePosition(), Vector2(130, 40));
    // With no new move the position stays but the motion falls to 0; the wheel below works per
    // frame in the same way.
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
    feed().MouseWheel({0, 2});
    Frame();
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, 2));
    Frame();
    EXPECT_EQ(Input::MouseScrollDelta(), Vector2(0, 0));
}

TEST_F(InputTest, APointerThatLeftIsAbsentUntilItMovesInUnlessAButtonIsHeld) {
    feed().MouseMove({100, 50});
    Frame();
    feed().MouseLeave();
    Frame();
    EXPECT_FALSE(Input::MousePresent());
    feed().MouseMove({10, 10});
    Frame();
    EXPECT_TRUE(Input::MousePresent());
    feed().MouseButtonDown(0);
    // The leave arrives while button 0 is held and must not make the pointer absent. The test
    // sends a new leave after the release to see it go.
    feed().MouseLeave();
    Frame();
    EXPECT_TRUE(Input::MousePresent()) << "a drag goes on outside the window";
    feed().MouseButtonUp(0);
    Frame();
    feed().MouseLeave();
    Frame();
    EXPECT_FALSE(Input::MousePresent());
}

// GetTouch takes an index among the current touches, not the finger's id: finger 7 is touch 0
// here. An ended touch is still listed for one frame with its last phase, and is gone in the frame
// after.
TEST_F(InputTest, TouchesPassThroughTheirPhases) {
    feed().TouchDown(7, {10, 10});
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    feed().TouchMove(7, {14, 10});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is measured from the previous position: 14 - 10 = 4 in x.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(4, 0));
    feed().TouchUp(7, {14, 10});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
    // A tap within one frame still shows its beginning, and ends in the next frame.
    feed().TouchDown(1, {5, 5});
    feed().TouchUp(1, {5, 5});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // Finger 1 has shown its end and drops out at the next frame, so finger 2 takes index 0.
    feed().TouchDown(2, {1, 1});
    Frame();
    feed().TouchCancel(2);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Cancelled);
}

TEST_F(InputTest, VirtualSourcesJoinTheDevices) {
    feed().VirtualButtonDown("Cancel");
    feed().VirtualAxis("Vertical", 0.5f);
    Frame();
    EXPECT_TRUE(Input::GetButtonDown("Cancel"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.5f);
    feed().KeyDown("down");
    Frame();
    // Different kinds of source are not added up: 0.5 and -1 give -1, the larger magnitude, where
    // a sum would give -0.5. Opposite keys on one axis do cancel, as the key table's test shows.
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), -1) << "the strongest source wins";
    // A virtual button is held until it is let go explicitly; it went down two frames earlier.
    feed().VirtualButtonUp("Cancel");
    Frame();
    EXPECT_TRUE(Input::GetButtonUp("Cancel"));
}

// A misspelled name does not fail, it reads as released or 0. The name checks are the way to tell
// an unknown name from an idle one.
TEST_F(InputTest, UnknownNamesReadAsNothing) {
    EXPECT_FALSE(Input::GetButton("Jump"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Throttle"), 0);
    EXPECT_FALSE(Input::IsButtonName("Jump"));
    EXPECT_TRUE(Input::IsAxisName("AuxHorizontal"));
    EXPECT_TRUE(InputBindings::IsKeyName("page down"));
    EXPECT_FALSE(InputBindings::IsKeyName("Escape")) << "key names are lower case";
}

TEST_F(InputTest, ReleaseAllLetsGoOfEverything) {
    feed().KeyDown("a");
    feed().MouseButtonDown(1);
    feed().ControllerButtonDown(ControllerButton::A);
    Frame();
    // Letting go works like ordinary releases: it takes effect at the next frame and produces the
    // up edges, so code waiting for a release still sees one.
    feed().ReleaseAll();
    Frame();
    EXPECT_FALSE(Input::GetKey("a"));
    EXPECT_TRUE(Input::GetKeyUp("a"));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_TRUE(Input::GetButtonUp("Submit"));
}

// Each engine has its own feed and clipboard: a key held or text copied in one is
// not seen in another, and an engine made after one ended starts with nothing held.
TEST(InputEnginesTest, EachEngineReadsOnlyTheInputAndClipboardItWasGiven) {
    // Engines are held by pointer so that the test decides when each one ends.
    auto makeEngine = [] { return std::make_unique<Engine>(std::make_unique<ManualClock>(0.25)); };
    auto first = makeEngine();
    Input::Feed().KeyDown("a");
    Input::Feed().NewFrame();
    Clipboard::SetText("first");
    ASSERT_TRUE(Input::GetKey("a"));
    {
        // While the second engine lives, the static Input and Clipboard calls answer from it. When
        // the block ends they answer from the first again, whose state was kept untouched.
        auto second = makeEngine();
        EXPECT_FALSE(Input::GetKey("a")) << "the second engine's feed holds nothing";
        EXPECT_EQ(Clipboard::GetText(), "");
        Input::Feed().KeyDown("b");
        Input::Feed().NewFrame();
        Clipboard::SetText("second");
    }
    EXPECT_TRUE(Input::GetKey("a")) << "the first engine's key is still held";
    EXPECT_FALSE(Input::GetKey("b"));
    EXPECT_EQ(Clipboard::GetText(), "first");
    // The first engine must be gone before the third is made, so that this checks for state left
    // behind by an ended engine and not for two living side by side.
    first.reset();
    auto third = makeEngine();
    EXPECT_FALSE(Input::GetKey("a"));
    EXPECT_EQ(Clipboard::GetText(), "");
}
