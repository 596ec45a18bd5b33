// Plays an AnimatorController on its object: parameters by name (bool, float, int,
// trigger), a playback speed multiplying every state's speed, and one layer (layer
// 0). It advances once per frame after the per-frame steps and before the late ones
// (as a frame task of its own), so late steps see the pose of this frame. A
// transition blends from the pose shown when it began (so one that interrupts
// another turns back from where things are) to its target state. Setting a
// parameter that the controller lacks adds it (and logs nothing); reading one that
// was never set gives false / 0.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/TaskHandle.h"
#include "platform/ui/AnimatorController.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Animator : public Component {
public:
    Animator() = default;
    explicit Animator(std::shared_ptr<AnimatorController> controller) : controller(std::move(controller)) {}
    // A copy (a clone) keeps the controller, speed and parameters and starts over
    // in the default state.
    Animator(const Animator& other);

    std::shared_ptr<AnimatorController> controller;
    float speed = 1;

    void SetBool(const std::string& name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(const std::string& name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(std::string_view name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool HasParameter(std::string_view name) const;

    float GetSpeed() const { return speed; }
    void SetSpeed(float value) { speed = value; }

    // The state playing on layer 0 ("" without a controller).
    std::string CurrentStateName(int layer = 0) const;
    // Length in seconds of the first clip playing on the layer (0 when none).
    float CurrentClipLength(int layer = 0) const;
    // Normalized time of the current state (1 = one full play of its clip).
    float CurrentNormalizedTime(int layer = 0) const;
    bool IsInTransition(int layer = 0) const { return layer == 0 && blendTime >= 0; }
    // Jumps to a state at a normalized time, without a transition.
    void Play(const std::string& stateName, float normalizedTime = 0);

    // One step of the state machine and the pose (the frame task calls it with the
    // scaled frame delta; tests may call it directly).
    void Advance(float deltaSeconds);

    void OnEnable() override;
    void OnDisable() override;

private:
    Task<> Run();
    const AnimatorState* Current() const;
    void EnsureStarted();
    bool ConditionsHold(const AnimatorTransition& transition) const;
    // Whether one was taken.
    bool TakeTransitions();
    void ConsumeTriggers(const AnimatorTransition& transition);
    float StateSpeed(const AnimatorState& state) const;
    float StateTime(const AnimatorState& state, float seconds) const;
    void ApplyPose();
    void ApplyPose(const AnimatorState* current);
    bool UpdatePoseInPlace(const AnimationClip& clip, float t);
    float ParameterOrDefault(std::string_view name) const;

    // Read by name several times a frame: found without making a string.
    std::map<std::string, float, std::less<>> values;
    std::string state;
    float stateSeconds = 0; // time played in the current state
    float blendTime = -1;   // seconds into the transition, -1 when none
    float blendDuration = 0;
    // A pose: values by (path, property), sorted by that key, which is the order they
    // are applied in. A flat list: a panel's pose has a handful of entries, read and
    // written every frame.
    using PoseKey = std::pair<std::string, AnimatedProperty>;
    using Pose = std::vector<std::pair<PoseKey, float>>;
    void ApplyValues(const Pose& pose);
    void ApplyValue(SceneObject& target, AnimatedProperty property, float value);
    static Pose::iterator Seek(Pose& pose, const std::string& path, AnimatedProperty property);
    static float* Find(Pose& pose, const std::string& path, AnimatedProperty property);
    static void Put(Pose& pose, const std::string& path, AnimatedProperty property, float value);
    Pose lastPose;  // what was applied last
    Pose blendFrom; // the pose a transition started from
    bool started = false;
    TaskHandle runner;
};
