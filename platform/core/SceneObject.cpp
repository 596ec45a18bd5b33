/*
 * Keeps the scene tree consistent as objects are searched, moved, switched on or off and given
 * components. Moves and activation changes share one path: note the old effective activity, change
 * the link or flag, recompute activity down the subtree, then report to the scene. Components
 * attach at once, while removals wait in the scene's queue.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Scene.h"

#include <algorithm>

SceneObject* SceneObject::Child(std::size_t index) const {
    return index < children.size() ? children[index].get() : nullptr;
}

SceneObject* SceneObject::FindChild(std::string_view childName) const {
    for (const auto& child : children)
        if (!child->IsDestroyed() && child->name == childName) return child.get();
    return nullptr;
}

// Each name before a slash must match a direct child, but the last may match at any depth. For
// "Panel/Title", Panel is found first, then the search for Title restarts inside it, direct
// children before deeper ones.
SceneObject* SceneObject::FindDescendant(std::string_view path) const {
    std::size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        SceneObject* next = FindChild(path.substr(0, slash));
        return next ? next->FindDescendant(path.substr(slash + 1)) : nullptr;
    }
    if (SceneObject* direct = FindChild(path)) return direct;
    for (const auto& child : children)
        if (SceneObject* found = child->FindDescendant(path)) return found;
    return nullptr;
}

void SceneObject::SetParent(SceneObject* newParent) {
    // Refuses a move under itself or a descendant, which would close a loop and make the recursive
    // walks endless.
    if (newParent == this || (newParent && newParent->IsDescendantOf(*this))) return;
    bool wasActive = activeInHierarchy;
    // Keeps the object alive while no sibling list owns it.
    std::shared_ptr<SceneObject> self = std::static_pointer_cast<SceneObject>(shared_from_this());
    scene->Detach(*this);
    parent = newParent;
    (newParent ? newParent->children : scene->roots).push_back(self);
    UpdateHierarchyActivity();
    scene->ActivationChanged(*this, wasActive);
}

bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
    for (const SceneObject* node = parent; node; node = node->parent)
        if (node == &ancestor) return true;
    return false;
}

int SceneObject::SiblingIndex() const {
    const auto& siblings = scene->SiblingsOf(const_cast<SceneObject&>(*this));
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

// A negative index, or one past the end, makes the object the last sibling.
void SceneObject::SetSiblingIndex(int index) {
    auto& siblings = scene->SiblingsOf(*this);
    auto at = std::find_if(siblings.begin(), siblings.end(), [this](const auto& s) { return s.get() == this; });
    if (at == siblings.end()) return;
    std::shared_ptr<SceneObject> self = *at;
    siblings.erase(at);
    // The index counts after the removal: moving A in [A, B, C] to 1 leaves [B, C], then gives [B,
    // A, C].
    if (index < 0 || static_cast<std::size_t>(index) >= siblings.size())
        siblings.push_back(self);
    else
        siblings.insert(siblings.begin() + index, self);
}

void SceneObject::SetActive(bool value) {
    if (activeSelf == value) return;
    bool wasActive = activeInHierarchy;
    activeSelf = value;
    UpdateHierarchyActivity();
    scene->ActivationChanged(*this, wasActive);
}

void SceneObject::UpdateHierarchyActivity() {
    scene->StructureChanged();
    // Set before the recursion, because each child reads its parent's fresh value.
    activeInHierarchy = activeSelf && (!parent || parent->activeInHierarchy);
    for (auto& child : children) child->UpdateHierarchyActivity();
}

void SceneObject::Attach(std::shared_ptr<Component> component, Cloner cloner, unsigned char steps) {
    component->object = this;
    component->steps = steps;
    components.push_back(component);
    // Stays parallel to components: ClonerOf uses the same index.
    cloners.push_back(std::move(cloner));
    ForgetLookups();
    scene->Register(*component);
}

void SceneObject::RemoveComponent(Component& component) {
    // The flag keeps a second request from queueing the component twice.
    if (component.object != this || component.removalQueued) return;
    component.removalQueued = true;
    scene->removalQueue.push_back(std::static_pointer_cast<Component>(component.shared_from_this()));
}
