#include "platform/ui/AnimatorController.h"

const AnimatorState* AnimatorController::FindState(const std::string& name) const {
    for (const auto& state : states)
        if (state.name == name) return &state;
    return nullptr;
}

const AnimatorParameter* AnimatorController::FindParameter(const std::string& name) const {
    for (const auto& parameter : parameters)
        if (parameter.name == name) return &parameter;
    return nullptr;
}

namespace {
std::shared_ptr<AnimationClip> PanelClip(std::string name, float duration, float alphaFrom, float alphaTo,
                                         Vector2 from, Vector2 to, bool activeAtEnd) {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = duration > 0 ? duration : 0.0001f;
    clip->bindings.push_back({"", AnimatedProperty::CanvasGroupAlpha, AnimationCurve::Linear(0, alphaFrom, clip->length, alphaTo)});
    clip->bindings.push_back({"", AnimatedProperty::AnchoredPositionX, AnimationCurve::Linear(0, from.x, clip->length, to.x)});
    clip->bindings.push_back({"", AnimatedProperty::AnchoredPositionY, AnimationCurve::Linear(0, from.y, clip->length, to.y)});
    // A hidden panel leaves the pointer and the keyboard alone once it has faded.
    float interactive = activeAtEnd ? 1.0f : 0.0f;
    clip->bindings.push_back({"", AnimatedProperty::CanvasGroupInteractable,
                              AnimationCurve({{0, 1 - interactive}, {clip->length, interactive}})});
    return clip;
}
} // namespace

std::shared_ptr<AnimatorController> AnimatorController::PanelShowHide(float duration, Vector2 restPosition,
                                                                      Vector2 hiddenOffset) {
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters.push_back({"State", AnimatorParameterType::Bool, 0});
    Vector2 hidden = restPosition + hiddenOffset;
    controller->states.push_back({"Hidden", PanelClip("Hide", duration, 1, 0, restPosition, hidden, false), 1, "", ""});
    controller->states.push_back({"Shown", PanelClip("Show", duration, 0, 1, hidden, restPosition, true), 1, "", ""});
    controller->defaultState = "Hidden";
    controller->transitions.push_back({"Hidden", "Shown", {{"State", ConditionMode::If, 0}}, false, 1, 0});
    controller->transitions.push_back({"Shown", "Hidden", {{"State", ConditionMode::IfNot, 0}}, false, 1, 0});
    return controller;
}
