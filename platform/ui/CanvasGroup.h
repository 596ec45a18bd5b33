// Fades and locks a subtree of widgets together: the alphas of the groups above an
// element multiply; interactable and blocksRaycasts hold only when every group above
// says so. ignoreParentGroups stops the walk at this group.
#pragma once

#include "platform/core/Component.h"

class SceneObject;

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static float EffectiveAlpha(const SceneObject& object);
    static bool AllowsInteraction(const SceneObject& object);
    static bool AllowsRaycasts(const SceneObject& object);
};
