// The animator: parameters, state machines, speed, clip length, and the panel
// show/hide built on "State".
#include "UiFixture.h"

#include "platform/ui/Animator.h"
#include "platform/ui/CanvasGroup.h"

namespace {
// Builds a clip with one linear curve whose two keys sit at time 0 and at the clip's end, so the
// value at time t is from + (to - from) * t / length. Equal from and to give a clip that holds one
// value.
std::shared_ptr<AnimationClip> Clip(float length, bool loop, AnimatedProperty property, float from, float to) {
    auto clip = std::make_shared<AnimationClip>();
    clip->length = length;
    clip->loop = loop;
    clip->bindings.push_back({"", property, AnimationCurve::Linear(0, from, length, to)});
    return clip;
}
} // namespace

TEST(AnimationCurve, InterpolatesBetweenKeysAndHoldsOutside) {
    // The keys are given out of time order, and the values below hold only if the curve sorts
    // them: 0.5 lies midway between (0, 0) and (1, 10), which gives 5, and 2 midway between (1,
    // 10) and (3, 20), which gives 15. The length is the time of the latest key.
    AnimationCurve curve({{1, 10}, {0, 0}, {3, 20}});
    EXPECT_FLOAT_EQ(curve.Evaluate(-1), 0);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 5);
    EXPECT_FLOAT_EQ(curve.Evaluate(2), 15);
    EXPECT_FLOAT_EQ(curve.Evaluate(9), 20);
    EXPECT_FLOAT_EQ(curve.Length(), 3);
}

class AnimatorTest : public UiTest {
protected:
    AnimatorTest() : canvas(MakeCanvas()) {}
    SceneObject& canvas;
};

TEST_F(AnimatorTest, ParametersByNameReadTheirDefaultsUntilSet) {
    auto controller = std::make_shared<AnimatorController>();
    // The third field is the default, kept as a number for both types: 1 reads as true for the
    // Bool.
    controller->parameters = {{"State", AnimatorParameterType::Bool, 1},
                              {"SpeedModifier", AnimatorParameterType::Float, 1}};
    Animator animator(controller);
    EXPECT_TRUE(animator.GetBool("State"));
    EXPECT_FLOAT_EQ(animator.GetFloat("SpeedModifier"), 1);
    animator.SetBool("State", false);
    // The controller doesn't declare this name. Setting it is enough to make it a parameter, while
    // a name neither declared nor set reads as false instead of failing.
    animator.SetFloat("NormalizedTime", 0.5f);
    EXPECT_FALSE(animator.GetBool("State"));
    EXPECT_FLOAT_EQ(animator.GetFloat("NormalizedTime"), 0.5f);
    EXPECT_FALSE(animator.GetBool("Unknown"));
    EXPECT_TRUE(animator.HasParameter("NormalizedTime"));
}

TEST_F(AnimatorTest, PanelShowAndHideFollowStateOverTheClip) {
    RectTransform& panel = MakeRect("Menu", canvas, At(100, 0, 400, 300));
    auto& group = panel.Object().AddComponent<CanvasGroup>();
    auto& animator = panel.Object().AddComponent<Animator>(AnimatorController::PanelShowHide(0.5f, {100, 0}, {0, -50}));
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Hidden");
    EXPECT_FLOAT_EQ(group.alpha, 0) << "a panel starts hidden, from its first frame";
    EXPECT_FALSE(group.interactable);
    EXPECT_FLOAT_EQ(animator.CurrentClipLength(), 0.5f);
    animator.SetBool("State", true);
    Frames(1);
    EXPECT_EQ(animator.CurrentStateName(), "Shown");
    // With the frame before, 15 frames make the 0.25 s, half of the 0.5 s clip: alpha is half of 1
    // and y half of -50. One frame is 1/30 of the clip, about 0.033 of alpha and 1.7 units, so the
    // tolerances allow for a frame either way.
    Frames(14); // 0.25 s into the show
    EXPECT_NEAR(group.alpha, 0.5f, 0.04f);
    EXPECT_NEAR(panel.anchoredPosition.y, -25, 2);
    // Now 35 frames in, about 0.58 s, the clip is past its end and must hold its last pose
    // exactly.
    Frames(20);
    EXPECT_FLOAT_EQ(group.alpha, 1);
    EXPECT_FLOAT_EQ(panel.anchoredPosition.y, 0);
    EXPECT_TRUE(group.interactable);
    animator.SetBool("State", false);
    animator.SetBool("State", true); // off and on in one frame: stays shown
    // Conditions are looked at when a frame runs, not when a parameter is set, so only the last
    // value counts. A hide begun by mistake would show in the state's name or in an alpha below 1.
    Frames(2);
    EXPECT_EQ(animator.CurrentStateName(), "Shown");
    EXPECT_FLOAT_EQ(group.alpha, 1);
}

TEST_F(AnimatorTest, SpeedScalesPlaybackAndLoopingClipsWrap) {
    RectTransform& rect = MakeRect("Camera Rig", canvas, At(0, 0, 10, 10));
    auto controller = std::make_shared<AnimatorController>();
    controller->states.push_back({"Orbit", Clip(2, true, AnimatedProperty::LocalEulerY, 0, 180), 1, "", ""});
    auto& animator = rect.Object().AddComponent<Animator>(controller);
    animator.SetSpeed(0.5f);
    // Advance is called directly to give exact time steps. One second at half speed plays 0.5 s of
    // the 2 s clip, a quarter of it, and a quarter of 180 degrees is 45.
    animator.Advance(1);
    EXPECT_FLOAT_EQ(animator.CurrentNormalizedTime(), 0.25f);
    EXPECT_NEAR(rect.LocalEulerAngles().y, 45, 1e-3f);
    animator.SetSpeed(1);
    // Two more seconds at full speed add one whole loop: normalized time goes from 0.25 to 1.25.
    // It keeps counting loops, and only its fraction picks the pose.
    animator.Advance(2);
    EXPECT_NEAR(rect.LocalEulerAngles().y, 45, 1e-3f) << "a full loop later the pose repeats";
    EXPECT_FLOAT_EQ(animator.CurrentClipLength(), 2);
    animator.SetSpeed(0);
    animator.Advance(1);
    EXPECT_FLOAT_EQ(animator.CurrentNormalizedTime(), 1.25f) << "speed 0 holds the state";
}

TEST_F(AnimatorTest, TimeAndSpeedParametersDriveAState) {
    RectTransform& rect = MakeRect("Camera", canvas, At(0, 0, 10, 10));
    auto controller = std::make_shared<AnimatorController>();
    // After the name, clip and speed come the names of the parameters that scale the state's speed
    // and set its normalized time.
    AnimatorState state{"Drive", Clip(4, true, AnimatedProperty::LocalPositionZ, 0, 8), 1, "SpeedModifier",
                        "NormalizedTime"};
    controller->states.push_back(state);
    auto& animator = rect.Object().AddComponent<Animator>(controller);
    animator.SetFloat("NormalizedTime", 0.5f);
    // The step must not move the pose: 0.5 of a curve from 0 to 8 is 4, whereas 0.1 s played at
    // speed 1 in a 4 s clip would give only 0.2.
    animator.Advance(0.1f);
    EXPECT_FLOAT_EQ(rect.LocalPosition().z, 4) << "the time parameter sets the pose";
    EXPECT_FLOAT_EQ(animator.CurrentNormalizedTime(), 0.5f);
}

TEST_F(AnimatorTest, TransitionsWithExitTimeAndTriggers) {
    RectTransform& rect = MakeRect("Thing", canvas, At(0, 0, 10, 10));
    rect.Object().AddComponent<CanvasGroup>();
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters.push_back({"Go", AnimatorParameterType::Trigger, 0});
    controller->states.push_back({"Idle", Clip(1, false, AnimatedProperty::CanvasGroupAlpha, 1, 1), 1, "", ""});
    controller->states.push_back({"Intro", Clip(1, false, AnimatedProperty::CanvasGroupAlpha, 0, 1), 1, "", ""});
    controller->states.push_back({"Done", Clip(1, false, AnimatedProperty::CanvasGroupAlpha, 0.5f, 0.5f), 1, "", ""});
    // The last three fields are whether an exit time applies, that time in normalized units, and
    // the length of the blend. This transition waits for its trigger alone.
    controller->transitions.push_back({"Idle", "Intro", {{"Go", ConditionMode::If, 0}}, false, 1, 0});
    // With no conditions, the exit time alone lets this one through, once Intro has played to its
    // end.
    controller->transitions.push_back({"Intro", "Done", {}, true, 1, 0});
    auto& animator = rect.Object().AddComponent<Animator>(controller);
    animator.Advance(0.1f);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    animator.SetTrigger("Go");
    animator.Advance(0.1f);
    EXPECT_EQ(animator.CurrentStateName(), "Intro");
    EXPECT_FALSE(animator.GetBool("Go")) << "a trigger is used up by its transition";
    animator.Advance(0.9f);
    EXPECT_EQ(animator.CurrentStateName(), "Intro") << "not before the exit time";
    // This makes 1.1 s since Intro was entered, past the end of its 1 s clip.
    animator.Advance(0.2f);
    EXPECT_EQ(animator.CurrentStateName(), "Done");
}

// A pose is applied in the order of its properties, not of the clip's bindings: a
// local position written after the anchored one wins, at the first pose, at rest and
// through a blend into a clip that animates fewer properties (which keeps the
// others at their last values until it ends).
TEST_F(AnimatorTest, PosesApplyInPropertyOrderAtRestAndThroughABlend) {
    RectTransform& panel = MakeRect("Menu", canvas, At(0, 0, 100, 100));
    auto both = std::make_shared<AnimationClip>();
    both->length = 1;
    // Both properties place the same rect, so the one written last decides where it ends up. The
    // local position is listed first on purpose: applied in binding order, the anchored -500 would
    // come last and x would not be 30.
    both->bindings.push_back({"", AnimatedProperty::LocalPositionX, AnimationCurve::Constant(30)});
    both->bindings.push_back({"", AnimatedProperty::AnchoredPositionX, AnimationCurve::Constant(-500)});
    auto controller = std::make_shared<AnimatorController>();
    controller->states.push_back({"Both", both, 1, "", ""});
    controller->states.push_back(
        {"Anchored", Clip(1, false, AnimatedProperty::AnchoredPositionX, 100, 100), 1, "", ""});
    // "Go" is not among the controller's parameters; SetBool below creates it, and until then the
    // condition reads false and Both stays current.
    controller->transitions.push_back({"Both", "Anchored", {{"Go", ConditionMode::If, 0}}, false, 1, 0.5f});
    auto& animator = panel.Object().AddComponent<Animator>(controller);
    for (int frame = 0; frame < 3; ++frame) {
        Frames(1);
        EXPECT_FLOAT_EQ(panel.LocalPosition().x, 30) << "frame " << frame;
    }
    animator.SetBool("Go", true);
    Frames(16); // half-way: the blend keeps the old pose's local position, applied last
    EXPECT_FLOAT_EQ(panel.LocalPosition().x, 30);
    // That makes 46 frames since the switch, well past the 0.5 blend. Were the old local position
    // still written, it would override the anchored 100.
    Frames(30);
    EXPECT_FLOAT_EQ(panel.anchoredPosition.x, 100) << "out of the blend, only the new clip's property is posed";
}

// Properties of objects below the animator's, found by path: each path's object gets
// its own values, and switching one off still poses the others.
TEST_F(AnimatorTest, PathsPoseTheirOwnObjectsAroundASwitchOfActivity) {
    RectTransform& panel = MakeRect("Menu", canvas, At(0, 0, 100, 100));
    auto& first = MakeRect("First", panel.Object(), At(0, 0, 10, 10)).Object().AddComponent<CanvasGroup>();
    auto& second = MakeRect("Second", panel.Object(), At(0, 0, 10, 10)).Object().AddComponent<CanvasGroup>();
    auto clip = std::make_shared<AnimationClip>();
    clip->length = 1;
    clip->bindings.push_back({"Second", AnimatedProperty::CanvasGroupAlpha, AnimationCurve::Constant(0.25f)});
    // The switch-off stands between bindings of two paths and before the other two of First, so a
    // pose that stopped at an inactive object, or mixed up the paths, would leave wrong values
    // below.
    clip->bindings.push_back({"First", AnimatedProperty::Active, AnimationCurve::Constant(0)});
    clip->bindings.push_back({"First", AnimatedProperty::CanvasGroupAlpha, AnimationCurve::Constant(0.5f)});
    clip->bindings.push_back({"First", AnimatedProperty::AnchoredPositionX, AnimationCurve::Constant(7)});
    auto controller = std::make_shared<AnimatorController>();
    controller->states.push_back({"Still", clip, 1, "", ""});
    panel.Object().AddComponent<Animator>(controller);
    // The second frame poses First when it is already inactive, so finding it by path must not
    // depend on its being active.
    for (int frame = 0; frame < 2; ++frame) {
        Frames(1);
        EXPECT_FLOAT_EQ(first.alpha, 0.5f);
        EXPECT_FLOAT_EQ(first.Object().GetComponent<RectTransform>()->anchoredPosition.x, 7);
        EXPECT_FALSE(first.Object().ActiveSelf());
        EXPECT_FLOAT_EQ(second.alpha, 0.25f);
    }
}

// The components a pose writes on the animator's own object are found again when
// they come after it started, or are replaced.
TEST_F(AnimatorTest, APoseWritesToComponentsAddedAfterItStarted) {
    RectTransform& panel = MakeRect("Menu", canvas, At(100, 0, 400, 300));
    panel.Object().AddComponent<Animator>(AnimatorController::PanelShowHide(0.5f, {100, 0}, {0, -50}));
    Frames(2); // hidden, with no group to fade yet
    auto& group = panel.Object().AddComponent<CanvasGroup>();
    // Values opposite to the hidden pose, so the checks after the next frame pass only if the
    // animator wrote to this group.
    group.alpha = 1;
    group.interactable = true;
    Frames(1);
    EXPECT_FLOAT_EQ(group.alpha, 0);
    EXPECT_FALSE(group.interactable);
    panel.Object().RemoveComponent(group);
    // A frame with no group at all: the animator has to let go of the removed one here and look
    // again once the replacement is added. From the removal on, group must not be used.
    Frames(1);
    auto& replacement = panel.Object().AddComponent<CanvasGroup>();
    Frames(1);
    EXPECT_FLOAT_EQ(replacement.alpha, 0);
}
