#include "platform/ui/CanvasGroup.h"

#include "platform/core/SceneObject.h"

namespace {
template <class Visit>
void ForEachGroupAbove(const SceneObject& object, Visit visit) {
    for (const SceneObject* node = &object; node; node = node->Parent())
        for (CanvasGroup* group : node->GetComponents<CanvasGroup>()) {
            if (!group->IsEnabled()) continue;
            if (!visit(*group)) return;
            if (group->ignoreParentGroups) return;
        }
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
