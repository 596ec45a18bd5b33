/*
 * Answers what the groups on an object and its ancestors add up to. The three queries share one
 * upward walk and differ in the visitor, whose return value says whether to carry on.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/SceneObject.h"

namespace {
// Asked for every control each frame: no list is made on the way up.
template <class Visit>
void ForEachGroupAbove(const SceneObject& object, Visit visit) {
    bool stop = false;
    for (const SceneObject* node = &object; node && !stop; node = node->Parent())
        node->ForEachComponent<CanvasGroup>([&](CanvasGroup& group) {
            // The component loop has no early exit, so stop is tested here too. A disabled group
            // is skipped along with its ignoreParentGroups; an enabled one is counted before that
            // flag ends the walk.
            if (stop || !group.IsEnabled()) return;
            stop = !visit(group) || group.ignoreParentGroups;
        });
}
} // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float alpha = 1;
    ForEachGroupAbove(object, [&](CanvasGroup& group) {
        alpha *= group.alpha;
        return true;
    });
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
    bool allowed = true;
    ForEachGroupAbove(object, [&](CanvasGroup& group) {
        allowed = allowed && group.interactable;
        return allowed;
    });
    return allowed;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject& object) {
    bool allowed = true;
    ForEachGroupAbove(object, [&](CanvasGroup& group) {
        allowed = allowed && group.blocksRaycasts;
        return allowed;
    });
    return allowed;
}
