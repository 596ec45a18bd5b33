/*
 * Looks up controller parts by name and builds a ready-made two-state controller that shows and
 * hides a panel. The builder turns a duration and two positions into a pair of still clips, one
 * per state, and joins them with a transition in either direction. The clips themselves hold no
 * motion, so what moves and fades the panel is the blend a transition makes between them.
 */
#include "platform/ui/AnimatorController.h"

// A linear search where the first of several states with the same name wins. The pointer aims into
// the states vector, so adding or removing states can leave it dangling. An empty name gets no
// special treatment here.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (const auto& state : states)
        if (state.name == name) return &state;
    return nullptr;
}

const AnimatorParameter* AnimatorController::FindParameter(std::string_view name) const {
    for (const auto& parameter : parameters)
        if (parameter.name == name) return &parameter;
    return nullptr;
}

namespace {
// A still pose of the panel: its alpha, position and whether it takes input.
std::shared_ptr<AnimationClip> PanelPose(std::string name, float length, float alpha, Vector2 position,
                                         bool interactive) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    // The empty path is the same in the four bindings, so they share one target and differ only in
    // property.
    clip->bindings.push_back({"", AnimatedProperty::CanvasGroupAlpha, AnimationCurve::Constant(alpha)});
    clip->bindings.push_back({"", AnimatedProperty::AnchoredPositionX, AnimationCurve::Constant(position.x)});
    clip->bindings.push_back({"", AnimatedProperty::AnchoredPositionY, AnimationCurve::Constant(position.y)});
    // Curves carry floats, so the flag is stored as 1 or 0.
    clip->bindings.push_back(
        {"", AnimatedProperty::CanvasGroupInteractable, AnimationCurve::Constant(interactive ? 1.0f : 0.0f)});
    return clip;
}
} // namespace

// Two still poses; the transitions blend between them over the duration, so a
// change of "State" half-way through turns back smoothly from where the panel is.
std::shared_ptr<AnimatorController> AnimatorController::PanelShowHide(float duration, Vector2 restPosition,
                                                                      Vector2 hiddenOffset) {
    auto controller = std::make_shared<AnimatorController>();
    // Keeps the clip length above zero: a duration of 0 gives clips of 0.0001 seconds, while the
    // transitions below still get the 0 itself.
    float length = duration > 0 ? duration : 0.0001f;
    controller->parameters.push_back({"State", AnimatorParameterType::Bool, 0});
    // With restPosition (0, 0) and hiddenOffset (0, -50) the hidden pose lies at (0, -50).
    controller->states.push_back(
        {"Hidden", PanelPose("Hidden", length, 0, restPosition + hiddenOffset, false), 1, "", ""});
    controller->states.push_back({"Shown", PanelPose("Shown", length, 1, restPosition, true), 1, "", ""});
    controller->defaultState = "Hidden";
    // The transition has no exit time, so the 1 after false is only a filler to reach the
    // duration.
    controller->transitions.push_back({"Hidden", "Shown", {{"State", ConditionMode::If, 0}}, false, 1, duration});
    controller->transitions.push_back({"Shown", "Hidden", {{"State", ConditionMode::IfNot, 0}}, false, 1, duration});
    return controller;
}
