// An animation: curves that set properties of the animator's object or of objects
// below it (found by a path of names, "" for the object itself), over length
// seconds, looping or holding the last pose.
#pragma once

#include "platform/ui/AnimationCurve.h"

#include <string>
#include <vector>

enum class AnimatedProperty {
    CanvasGroupAlpha,
    CanvasGroupInteractable, // above 0.5: interactable and blocking the pointer
    AnchoredPositionX,
    AnchoredPositionY,
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalEulerX,
    LocalEulerY,
    LocalEulerZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    Active, // above 0.5 active
};

struct AnimationBinding {
    std::string path;
    AnimatedProperty property = AnimatedProperty::CanvasGroupAlpha;
    AnimationCurve curve;
};

struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::vector<AnimationBinding> bindings;
};
