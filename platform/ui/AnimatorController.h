// A small state machine for an Animator, built in code by the scenes: parameters
// with defaults, states each playing one clip, transitions between states (or from
// any state) taken when all their conditions hold and, for those with an exit time,
// once the state has played that fraction of its clip. A transition with a duration
// blends the two clips over that many seconds.
#pragma once

#include "platform/render/Vector2.h"
#include "platform/ui/AnimationClip.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class AnimatorParameterType { Bool, Float, Int, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;
    float speed = 1;
    std::string speedParameter; // multiplies the speed when set
    std::string timeParameter;  // when set, its value is the normalized time
};

struct AnimatorTransition {
    std::string from; // "" = any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1; // normalized
    float duration = 0; // seconds
};

class AnimatorController {
public:
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState; // "" = the first state

    const AnimatorState* FindState(std::string_view name) const;
    const AnimatorParameter* FindParameter(std::string_view name) const;

    // A menu panel's show and hide on the bool "State": "Hidden" (alpha 0, moved by
    // hiddenOffset, not interactable) and "Shown" (alpha 1 at restPosition,
    // interactable), each reached by a clip of the given duration that animates the
    // panel's canvas group and anchored position. It starts hidden.
    static std::shared_ptr<AnimatorController> PanelShowHide(float duration, Vector2 restPosition,
                                                             Vector2 hiddenOffset);
};
