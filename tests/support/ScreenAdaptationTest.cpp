// Screen and camera adaptation on the headless display: layouts by the screen's
// shape, field of view by aspect, canvas reference sizes, the camera animation with
// reduced motion and touch drags, view anchoring and panel fitting.
#include "TempFolder.h"
#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/Transform.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/Preferences.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "support/Anchor3D.h"
#include "support/CameraAspectAdjustment.h"
#include "support/CameraInputOrientation.h"
#include "support/PanelSizeLimit.h"
#include "support/ScreenOrientationHandler.h"
#include "support/ScreenSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// Builds a headless engine on a manual clock stepped at 1/60 s, with a 1280x720 display and a
// preference store kept in a temporary folder. The tests add components to the scene, change the
// display or feed touches, run frames, and then read the components' public fields. A change is
// checked only after at least one frame has run.
class ScreenAdaptationTest : public ::testing::Test {
protected:
    ScreenAdaptationTest() : engine(std::make_unique<ManualClock>(1.0 / 60.0)), backend(engine, 1280, 720) {
        // Loaded before it is installed, so a lookup through the registry never meets an unloaded
        // store.
        store.Load();
        preferencesHandle = ServiceRegistry::Process().InstallUnowned<PreferenceStore>(&store);
    }
    // A destructor body runs before the members are destroyed, so the handle is reset while the
    // store it was given still exists.
    ~ScreenAdaptationTest() override { preferencesHandle.Reset(); }

    Scene& scene() { return engine.GetScene(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) engine.RunFrame();
    }
    void Resize(int width, int height) { backend.Display().SetResolution(width, height, false); }

    // Declaration order matters here: the store's path is built from the folder and the backend is
    // constructed with the engine. Destruction runs in reverse, so the folder goes last.
    TempFolder folder;
    PreferenceStore store{folder / "prefs.json"};
    Engine engine;
    HeadlessBackend backend;
    ServiceHandle preferencesHandle;
};

// A looping 4-second clip on layer 0, as the background camera's animation has.
std::shared_ptr<AnimatorController> CameraClip() {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "Orbit";
    clip->length = 4;
    clip->loop = true;
    auto controller = std::make_shared<AnimatorController>();
    // The last two strings name the parameters that the camera tests read back with GetFloat.
    controller->states.push_back({"Orbit", clip, 1, "SpeedModifier", "NormalizedTime"});
    return controller;
}
} // namespace

TEST_F(ScreenAdaptationTest, LayoutGroupsSwitchOnlyWhenTheShapeCrossesTheSquare) {
    SceneObject& wide = scene().CreateObject("Wide");
    SceneObject& tall = scene().CreateObject("Tall");
    auto& handler = scene().CreateObject("Orientation").AddComponent<ScreenOrientationHandler>();
    handler.wideGroup = &wide;
    handler.tallGroup = &tall;
    struct Step {
        int width, height;
        eWindowMode mode;
    };
    // Each step starts from the shape the previous one left. Going from 800x800 to 800x801 shows
    // that a single pixel of extra height is enough to switch, while the pairs of equal modes
    // check that resizing within a shape keeps the groups.
    const std::vector<Step> steps = {
        {1280, 720, eWindowMode::Wide}, {800, 800, eWindowMode::Wide}, // square counts as wide
        {800, 801, eWindowMode::Tall},  {750, 1334, eWindowMode::Tall},
        {1334, 750, eWindowMode::Wide}, {1600, 900, eWindowMode::Wide},
    };
    for (const Step& step : steps) {
        Resize(step.width, step.height);
        Frames(1);
        EXPECT_EQ(ScreenOrientationHandler::CurrentMode(), step.mode) << step.width << "x" << step.height;
        EXPECT_EQ(handler.lastMode, step.mode);
        EXPECT_EQ(wide.ActiveSelf(), step.mode == eWindowMode::Wide) << step.width << "x" << step.height;
        EXPECT_EQ(tall.ActiveSelf(), step.mode == eWindowMode::Tall) << step.width << "x" << step.height;
    }
    // Nothing is touched in a frame without a crossing: a group switched by hand stays.
    wide.SetActive(false);
    // 1600x900 to 1700x900 is wide to wide, so the size changes without a crossing. A handler that
    // reapplied its groups every frame would turn the wide group on again and fail here.
    Resize(1700, 900);
    Frames(1);
    EXPECT_FALSE(wide.ActiveSelf());
}

TEST_F(ScreenAdaptationTest, FieldOfViewFollowsTheAspectRatioWithoutClamping) {
    SceneObject& object = scene().CreateObject("Background Camera");
    object.AddComponent<Transform>();
    Camera& camera = object.AddComponent<Camera>();
    auto& adjust = object.AddComponent<CameraAspectAdjustment>();
    struct Case {
        int width, height;
        float degrees;
    };
    // The expected angles lie on one straight line through 60 degrees at 9:16 and 35 at 16:9,
    // about -20.57 degrees per unit of aspect. For 1000x1000 that is 60 - 20.57 * (1 - 0.5625) =
    // 51. The last two cases fall outside those ends and continue the line.
    const std::vector<Case> cases = {{900, 1600, 60.0f}, {750, 1000, 56.1f}, {1000, 1000, 51.0f}, {1000, 750, 44.1f},
                                     {1600, 900, 35.0f}, {2100, 900, 23.6f}, {500, 1000, 61.3f}};
    for (const Case& c : cases) {
        Resize(c.width, c.height);
        Frames(1);
        // The table is rounded to one decimal, hence the tolerance: 750x1000 works out at about
        // 56.14 against the listed 56.1.
        EXPECT_NEAR(camera.fieldOfView, c.degrees, 0.05f) << c.width << ":" << c.height;
        EXPECT_FLOAT_EQ(adjust.aspect, static_cast<float>(c.width) / static_cast<float>(c.height));
    }
    // 3 lies one full range past the end of 1..2, so the result is 10 + 2 * 10 = 30; clamping
    // would give 20.
    EXPECT_FLOAT_EQ(CameraAspectAdjustment::Map(3, 1, 2, 10, 20), 30) << "extrapolates past the range";
}

TEST_F(ScreenAdaptationTest, CanvasReferenceSizeByDeviceAndTheScreenKeptAwake) {
    for (DeviceKind kind : {DeviceKind::Desktop, DeviceKind::Handheld}) {
        backend.Display().SetDeviceType(kind);
        // Set back on each pass, otherwise the value left by the desktop pass would satisfy the
        // check in the handheld one.
        backend.Display().SetSleepTimeout(Display::kSystemSleepSetting);
        SceneObject& canvasA = scene().CreateObject("A");
        SceneObject& canvasB = scene().CreateObject("B");
        CanvasScaler& a = canvasA.AddComponent<CanvasScaler>();
        CanvasScaler& b = canvasB.AddComponent<CanvasScaler>();
        auto& settings = scene().CreateObject("Screen").AddComponent<ScreenSettings>();
        settings.scaledCanvasArray = {&a, &b};
        Frames(1);
        const bool mobile = kind == DeviceKind::Handheld;
        EXPECT_EQ(settings.isMobile, mobile);
        // The display stays at 1280x720 in both passes, so the differing reference sizes come from
        // the device kind and not from the resolution.
        for (CanvasScaler* scaler : {&a, &b}) {
            EXPECT_EQ(scaler->referenceResolution.x, mobile ? 1334 : 1920);
            EXPECT_EQ(scaler->referenceResolution.y, mobile ? 750 : 1080);
        }
        EXPECT_EQ(backend.Display().SleepTimeout(), Display::kNeverSleep);
    }
}

TEST_F(ScreenAdaptationTest, PanelFitsItsParentLessTheMargin) {
    SceneObject& canvas = scene().CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    SceneObject& frame = scene().CreateObject("Frame", &canvas);
    RectTransform& parent = frame.AddComponent<RectTransform>(
        RectLayout{{0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {1920, 1080}});
    SceneObject& panel = scene().CreateObject("Panel", &frame);
    // Starts small and anchored to the centre, so both the size and the anchors have to change for
    // the checks to pass.
    RectTransform& rect = panel.AddComponent<RectTransform>(
        RectLayout{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 200}});
    panel.AddComponent<PanelSizeLimit>().parent = &parent;
    Frames(1);
    // The margin is 40 in total on each axis: 1920 - 40 = 1880 and 1080 - 40 = 1040.
    EXPECT_FLOAT_EQ(rect.Width(), 1880);
    EXPECT_FLOAT_EQ(rect.Height(), 1040);
    EXPECT_EQ(rect.anchorMin.x, 0);
    EXPECT_EQ(rect.anchorMax.y, 1);
}

TEST_F(ScreenAdaptationTest, AnAnchoredObjectSitsAtItsViewportPointAfterTheCameraRendered) {
    SceneObject& cameraObject = scene().CreateObject("Camera");
    cameraObject.AddComponent<Transform>(Vector3{0, 1, -10});
    Camera& camera = cameraObject.AddComponent<Camera>();
    SceneObject& pinned = scene().CreateObject("Pinned");
    Transform& transform = pinned.AddComponent<Transform>();
    auto& anchor = pinned.AddComponent<Anchor3D>();
    Frames(1);
    EXPECT_EQ(transform.Position().x, 0) << "no target: nothing moves";
    anchor.target = &camera;
    anchor.anchoredPosition = {0.5f, 0.5f, 5};
    Frames(1);
    // Taken after the frame, from the same camera and viewport point the anchor uses. The later
    // check against -5 (-10 + 5) is independent of this call, so an error inside
    // ViewportToWorldPoint could not hide in both.
    const Vector3 expected = camera.ViewportToWorldPoint({0.5f, 0.5f, 5});
    EXPECT_NEAR(transform.Position().x, expected.x, 1e-4);
    EXPECT_NEAR(transform.Position().y, expected.y, 1e-4);
    EXPECT_NEAR(transform.Position().z, expected.z, 1e-4);
    EXPECT_NEAR(transform.Position().z, -5, 1e-3) << "5 units in front of a camera looking along +z";
}

// Adds a settings object and an animated camera to the base fixture, whose constructor has already
// installed the preference store by then. The pointers refer to components created through the
// scene and are not owned here. One frame runs at the end, so each test takes its starting values
// after the components' first frame.
class CameraMotionTest : public ScreenAdaptationTest {
protected:
    CameraMotionTest() {
        settingsObject = &scene().CreateObject("Settings");
        settings = &settingsObject->AddComponent<AppSettings>();
        SceneObject& cameraObject = scene().CreateObject("Scene Camera");
        cameraTransform = &cameraObject.AddComponent<Transform>();
        animator = &cameraObject.AddComponent<Animator>(CameraClip());
        motion = &cameraObject.AddComponent<CameraInputOrientation>();
        motion->settings = settings;
        Frames(1);
    }

    SceneObject* settingsObject = nullptr;
    AppSettings* settings = nullptr;
    Transform* cameraTransform = nullptr;
    Animator* animator = nullptr;
    CameraInputOrientation* motion = nullptr;
};

TEST_F(CameraMotionTest, TheAnimationAdvancesByFrameOverClipLength) {
    const float before = motion->t;
    Frames(60);
    // 60 frames of 1/60 s over a 4 s clip move t by 0.25.
    EXPECT_NEAR(motion->t - before, 60 * (1.0f / 60) / 4, 1e-4) << "one second of a 4 s clip";
    EXPECT_FLOAT_EQ(animator->GetFloat("NormalizedTime"), motion->t);
    EXPECT_FLOAT_EQ(animator->GetFloat("SpeedModifier"), 1);
    // 240 frames are one whole loop, so t must pass 1 wherever it started.
    Frames(240);
    EXPECT_GE(motion->t, 0);
    EXPECT_LT(motion->t, 1) << "wraps";
}

TEST_F(CameraMotionTest, ReducedMotionHoldsTheCameraAndTimeResumesWhereItWas) {
    Frames(30);
    const float held = motion->t;
    settings->SetOption(eSettingsType::ReduceMotion, 1);
    Frames(90);
    // The animator gets a fixed 0.5 while motion->t keeps its own value, which is what lets the
    // animation resume from there.
    EXPECT_FLOAT_EQ(animator->GetFloat("NormalizedTime"), 0.5f);
    EXPECT_FLOAT_EQ(animator->GetFloat("SpeedModifier"), 0.1f);
    EXPECT_FLOAT_EQ(motion->t, held);
    settings->SetOption(eSettingsType::ReduceMotion, 0);
    Frames(1);
    // Only one frame's step, 1/240, is added. Had the 90 reduced frames counted, t would be a
    // further 0.375 ahead.
    EXPECT_NEAR(motion->t, held + (1.0f / 60) / 4, 1e-5);
    EXPECT_FLOAT_EQ(animator->GetFloat("SpeedModifier"), 1);
}

TEST_F(CameraMotionTest, ASidewaysDragStopsTheAnimationWithinTwentyFramesAndTiltsTheCamera) {
    InputFeed& feed = Input::Feed();
    feed.TouchDown(0, {100, 100});
    // A frame runs between touch-down and move so that the two events are not taken in together.
    Frames(1);
    feed.TouchMove(0, {104, 100});
    Frames(1);
    EXPECT_FLOAT_EQ(motion->delta.x, 4);
    // From speed 1 to 0 at 0.05 a frame takes 1 / 0.05 = 20 steps. Counting the frame of the move,
    // 20 frames have run at the first check and 22 at the second, so the two bracket the stop.
    Frames(19);
    EXPECT_GT(animator->GetSpeed(), 0) << "0.05 a frame: not yet at rest after 19 frames of the drag's target";
    Frames(2);
    EXPECT_FLOAT_EQ(animator->GetSpeed(), 0);
    // The goal is a 100 degree turn about the vertical axis; the tilt eases towards it.
    const float yaw = cameraTransform->EulerAngles().y;
    // Only a lower bound, because the easing is still on its way to the goal.
    EXPECT_GT(yaw, 1);
    EXPECT_NEAR(cameraTransform->EulerAngles().z, 0, 1e-3) << "no roll";

    feed.TouchUp(0, {104, 100});
    Frames(1);
    EXPECT_FLOAT_EQ(motion->delta.x, 0);
    // With the release frame this makes 22 frames, enough for the same 20 steps back up to full
    // speed.
    Frames(21);
    EXPECT_FLOAT_EQ(animator->GetSpeed(), 1);
}

TEST_F(CameraMotionTest, AVerticalDragTiltsNothingAndKeepsTheSpeed) {
    InputFeed& feed = Input::Feed();
    feed.TouchDown(0, {100, 100});
    Frames(1);
    feed.TouchMove(0, {100, 140});
    // Ten frames at 0.05 would already have halved the speed if a vertical drag slowed the
    // animation. The delta still reads 40 after a single move, so it is held during the touch and
    // does not drop to zero on the next frame.
    Frames(10);
    EXPECT_FLOAT_EQ(motion->delta.y, 40);
    EXPECT_FLOAT_EQ(animator->GetSpeed(), 1);
    EXPECT_NEAR(Quaternion::Angle(motion->input, Quaternion::Identity()), 0, 1e-3);
    // The feed is reached through a static call and not through the fixture, so the touch is
    // lifted and a frame run before the test ends.
    feed.TouchUp(0, {100, 140});
    Frames(1);
}
