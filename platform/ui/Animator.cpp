#include "platform/ui/Animator.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/core/Waits.h"
#include "platform/render/Transform.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <map>

Animator::Animator(const Animator& other)
    : Component(other), controller(other.controller), speed(other.speed), values(other.values) {}

void Animator::SetBool(const std::string& name, bool value) { values[name] = value ? 1.0f : 0.0f; }
bool Animator::GetBool(std::string_view name) const { return ParameterOrDefault(name) > 0.5f; }
void Animator::SetFloat(const std::string& name, float value) { values[name] = value; }
float Animator::GetFloat(std::string_view name) const { return ParameterOrDefault(name); }
void Animator::SetInteger(const std::string& name, int value) { values[name] = static_cast<float>(value); }
int Animator::GetInteger(std::string_view name) const {
    return static_cast<int>(std::lround(ParameterOrDefault(name)));
}
void Animator::SetTrigger(const std::string& name) { values[name] = 1; }
void Animator::ResetTrigger(const std::string& name) { values[name] = 0; }

bool Animator::HasParameter(std::string_view name) const {
    return values.find(name) != values.end() || (controller && controller->FindParameter(name));
}

float Animator::ParameterOrDefault(std::string_view name) const {
    if (auto found = values.find(name); found != values.end()) return found->second;
    if (controller)
        if (const AnimatorParameter* parameter = controller->FindParameter(name)) return parameter->defaultValue;
    return 0;
}

const AnimatorState* Animator::Current() const { return controller ? controller->FindState(state) : nullptr; }

std::string Animator::CurrentStateName(int layer) const { return layer == 0 ? state : std::string(); }

float Animator::CurrentClipLength(int layer) const {
    if (layer != 0) return 0;
    const AnimatorState* current = Current();
    return current && current->clip ? current->clip->length : 0;
}

float Animator::CurrentNormalizedTime(int layer) const {
    const AnimatorState* current = Current();
    if (layer != 0 || !current) return 0;
    if (!current->timeParameter.empty()) return ParameterOrDefault(current->timeParameter);
    float length = current->clip ? current->clip->length : 0;
    return length > 0 ? stateSeconds / length : 0;
}

void Animator::Play(const std::string& stateName, float normalizedTime) {
    if (!controller || !controller->FindState(stateName)) return;
    started = true;
    state = stateName;
    float length = CurrentClipLength();
    stateSeconds = normalizedTime * length;
    blendTime = -1;
    ApplyPose();
}

void Animator::EnsureStarted() {
    if (started || !controller || controller->states.empty()) return;
    started = true;
    state = controller->defaultState.empty() || !controller->FindState(controller->defaultState)
                ? controller->states.front().name
                : controller->defaultState;
    stateSeconds = 0;
}

float Animator::StateSpeed(const AnimatorState& s) const {
    float multiplier = s.speedParameter.empty() ? 1.0f : ParameterOrDefault(s.speedParameter);
    return s.speed * multiplier;
}

// The clip time to pose: driven by the time parameter when the state has one, else
// the time played, wrapped for looping clips and held at the end otherwise.
float Animator::StateTime(const AnimatorState& s, float seconds) const {
    float length = s.clip ? s.clip->length : 0;
    if (length <= 0) return 0;
    if (!s.timeParameter.empty()) {
        float normalized = ParameterOrDefault(s.timeParameter);
        if (s.clip->loop) normalized -= std::floor(normalized);
        return std::clamp(normalized, 0.0f, 1.0f) * length;
    }
    if (s.clip->loop) {
        float wrapped = std::fmod(seconds, length);
        return wrapped < 0 ? wrapped + length : wrapped;
    }
    return std::clamp(seconds, 0.0f, length);
}

bool Animator::ConditionsHold(const AnimatorTransition& transition) const {
    for (const auto& condition : transition.conditions) {
        float value = ParameterOrDefault(condition.parameter);
        bool holds = false;
        switch (condition.mode) {
        case ConditionMode::If: holds = value > 0.5f; break;
        case ConditionMode::IfNot: holds = value <= 0.5f; break;
        case ConditionMode::Greater: holds = value > condition.threshold; break;
        case ConditionMode::Less: holds = value < condition.threshold; break;
        case ConditionMode::Equals: holds = value == condition.threshold; break;
        case ConditionMode::NotEqual: holds = value != condition.threshold; break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::ConsumeTriggers(const AnimatorTransition& transition) {
    for (const auto& condition : transition.conditions)
        if (const AnimatorParameter* parameter = controller->FindParameter(condition.parameter);
            parameter && parameter->type == AnimatorParameterType::Trigger)
            values[condition.parameter] = 0;
}

// At most one transition per step; transitions from the current state come first,
// then those from any state (never into the state already playing).
bool Animator::TakeTransitions() {
    const AnimatorTransition* taken = nullptr;
    for (int pass = 0; pass < 2 && !taken; ++pass)
        for (const auto& transition : controller->transitions) {
            bool fromHere = pass == 0 ? transition.from == state : transition.from.empty() && transition.to != state;
            // The conditions first: at rest they fail, and both checks are pure.
            if (!fromHere || !ConditionsHold(transition) || !controller->FindState(transition.to)) continue;
            if (transition.hasExitTime && CurrentNormalizedTime() < transition.exitTime) continue;
            taken = &transition;
            break;
        }
    if (!taken) return false;
    state = taken->to;
    stateSeconds = 0;
    blendDuration = taken->duration;
    blendTime = taken->duration > 0 ? 0 : -1;
    blendFrom = lastPose;
    ConsumeTriggers(*taken);
    return true;
}

void Animator::Advance(float deltaSeconds) {
    if (!controller) return;
    EnsureStarted();
    float step = deltaSeconds * speed;
    const AnimatorState* current = Current();
    if (current) stateSeconds += step * StateSpeed(*current);
    if (blendTime >= 0) {
        blendTime += deltaSeconds * speed;
        if (blendTime >= blendDuration) blendTime = -1;
    }
    // Nothing but a transition changes the state in between: found once otherwise.
    ApplyPose(TakeTransitions() ? Current() : current);
}

void Animator::ApplyPose() { ApplyPose(Current()); }

void Animator::ApplyPose(const AnimatorState* current) {
    if (!current || !current->clip || !HasObject()) return;
    float t = StateTime(*current, stateSeconds);
    if (blendTime < 0 && UpdatePoseInPlace(*current->clip, t)) {
        ApplyValues(lastPose);
        return;
    }
    Pose pose;
    if (blendTime >= 0) pose = blendFrom;
    float weight = blendTime >= 0 && blendDuration > 0 ? std::clamp(blendTime / blendDuration, 0.0f, 1.0f) : 1.0f;
    for (const auto& binding : current->clip->bindings) {
        float value = binding.curve.Evaluate(t);
        if (float* blended = Find(pose, binding.path, binding.property))
            *blended += (value - *blended) * weight;
        else
            Put(pose, binding.path, binding.property, value);
    }
    ApplyValues(pose);
    lastPose = std::move(pose);
}

// The first entry not before (path, property), found without making a key.
Animator::Pose::iterator Animator::Seek(Pose& pose, const std::string& path, AnimatedProperty property) {
    return std::partition_point(pose.begin(), pose.end(), [&](const Pose::value_type& entry) {
        int order = entry.first.first.compare(path);
        return order < 0 || (order == 0 && entry.first.second < property);
    });
}

// Poses hold a handful of entries: a walk comparing the property first is quicker
// than a search comparing strings.
float* Animator::Find(Pose& pose, const std::string& path, AnimatedProperty property) {
    for (auto& [key, value] : pose)
        if (key.second == property && key.first == path) return &value;
    return nullptr;
}

void Animator::Put(Pose& pose, const std::string& path, AnimatedProperty property, float value) {
    auto at = Seek(pose, path, property);
    if (at != pose.end() && at->first.second == property && at->first.first == path)
        at->second = value;
    else
        pose.insert(at, {{path, property}, value});
}

// Out of a blend the pose is the current clip's values alone. When the last pose
// holds just the clip's properties (every frame but the first after a transition),
// its values are replaced where they are: a panel at rest costs no allocation. A
// property the last pose lacks sends the caller to make the pose anew, so what was
// written here before it is not kept.
bool Animator::UpdatePoseInPlace(const AnimationClip& clip, float t) {
    if (lastPose.size() != clip.bindings.size()) return false;
    for (const auto& binding : clip.bindings) {
        float* kept = Find(lastPose, binding.path, binding.property);
        if (!kept) return false;
        *kept = binding.curve.Evaluate(t);
    }
    return true;
}

// A pose's entries of one path sit together, so their object is found once; again
// after a switch of activity, whose handlers may change the tree (or this pose: by
// index, so that a pose made anew meanwhile is read safely).
void Animator::ApplyValues(const Pose& pose) {
    SceneObject* target = nullptr;
    bool found = false;
    for (std::size_t i = 0; i < pose.size(); ++i) {
        const auto [property, value] = std::pair(pose[i].first.second, pose[i].second);
        if (!found || (i > 0 && pose[i - 1].first.first != pose[i].first.first)) {
            const std::string& path = pose[i].first.first;
            target = path.empty() ? &Object() : Object().FindDescendant(path);
            found = true;
        }
        if (target) ApplyValue(*target, property, value);
        if (property == AnimatedProperty::Active) found = false;
    }
}

void Animator::ApplyValue(SceneObject& target, AnimatedProperty property, float value) {
    // Looked up only for the properties that need them (this runs for every property
    // every frame): the transform, and the rect transform when that is the transform.
    auto groupOf = [&] { return target.GetComponent<CanvasGroup>(); };
    auto transformOf = [&] { return target.GetComponent<Transform>(); };
    auto rectOf = [&]() -> RectTransform* {
        RectTransform* rect = target.GetComponent<RectTransform>();
        return rect && static_cast<Transform*>(rect) == transformOf() ? rect : nullptr;
    };
    auto setAxis = [](Vector3 v, int axis, float x) {
        (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = x;
        return v;
    };
    switch (property) {
    case AnimatedProperty::CanvasGroupAlpha:
        if (auto* group = groupOf()) group->alpha = value;
        break;
    case AnimatedProperty::CanvasGroupInteractable:
        if (auto* group = groupOf()) group->interactable = group->blocksRaycasts = value > 0.5f;
        break;
    case AnimatedProperty::AnchoredPositionX:
        if (RectTransform* rect = rectOf()) rect->anchoredPosition.x = value;
        break;
    case AnimatedProperty::AnchoredPositionY:
        if (RectTransform* rect = rectOf()) rect->anchoredPosition.y = value;
        break;
    case AnimatedProperty::LocalPositionX:
    case AnimatedProperty::LocalPositionY:
    case AnimatedProperty::LocalPositionZ:
        if (Transform* transform = transformOf())
            transform->SetLocalPosition(
                setAxis(transform->LocalPosition(),
                        static_cast<int>(property) - static_cast<int>(AnimatedProperty::LocalPositionX), value));
        break;
    case AnimatedProperty::LocalEulerX:
    case AnimatedProperty::LocalEulerY:
    case AnimatedProperty::LocalEulerZ:
        if (Transform* transform = transformOf())
            transform->SetLocalEulerAngles(
                setAxis(transform->LocalEulerAngles(),
                        static_cast<int>(property) - static_cast<int>(AnimatedProperty::LocalEulerX), value));
        break;
    case AnimatedProperty::LocalScaleX:
    case AnimatedProperty::LocalScaleY:
    case AnimatedProperty::LocalScaleZ:
        if (Transform* transform = transformOf())
            transform->SetLocalScale(
                setAxis(transform->LocalScale(),
                        static_cast<int>(property) - static_cast<int>(AnimatedProperty::LocalScaleX), value));
        break;
    case AnimatedProperty::Active:
        // The animator's own object cannot switch itself off: that would stop it.
        if (&target != &Object()) target.SetActive(value > 0.5f);
        break;
    }
}

// Poses once at once (so a panel that starts hidden never shows), then once a frame
// after the per-frame steps.
Task<> Animator::Run() {
    EnsureStarted();
    ApplyPose();
    while (true) {
        co_await NextFrame();
        if (IsActiveAndEnabled()) Advance(Time::Delta());
    }
}

void Animator::OnEnable() {
    runner.Stop();
    runner = StartTask(Run(), "animator");
}

void Animator::OnDisable() { runner.Stop(); }
