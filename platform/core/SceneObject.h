// A node of the scene: a name, a tag, an active flag, children in sibling order and
// components. The scene owns objects; code elsewhere holds Ref<SceneObject>.
#pragma once

#include "platform/core/SceneEntity.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class Component;
class Scene;

class SceneObject : public SceneEntity {
public:
    using Cloner = std::function<std::shared_ptr<Component>(const Component&)>;

    SceneObject(Scene& scene, std::string name) : name(std::move(name)), scene(&scene) {}

    std::string name;
    std::string tag;

    Scene& GetScene() const { return *scene; }

    // Hierarchy
    SceneObject* Parent() const { return parent; }
    std::size_t ChildCount() const { return children.size(); }
    SceneObject* Child(std::size_t index) const;
    SceneObject* FindChild(std::string_view childName) const; // direct child by name
    // A descendant by path of names ("Panel/Title"), or by name at any depth when the
    // path has no "/".
    SceneObject* FindDescendant(std::string_view path) const;
    const std::vector<std::shared_ptr<SceneObject>>& Children() const { return children; }
    // Moves this object to the end of the new parent's children (a root when null).
    void SetParent(SceneObject* newParent);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }
    bool IsDescendantOf(const SceneObject& ancestor) const;

    // Activation
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool value);

    // Components. AddComponent<T>(configure) makes a T with its field defaults and
    // calls configure(component) before the creation step, so scene settings are in
    // place when OnCreate runs (at once while frames run, else at the first frame).
    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T, class Configure>
    requires std::invocable<Configure&, T&> &&
        (!std::is_constructible_v<T, Configure>)T& AddComponent(Configure&& configure);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Calls visit(T&) for each of them in order, without making a list (the frame's
    // walks ask every object). Components that a visit adds are not visited.
    template <class T, class Visit>
    void ForEachComponent(Visit&& visit) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Detaches the component at the end of the frame (its OnDisable/OnDestroy run then).
    void RemoveComponent(Component& component);
    const std::vector<std::shared_ptr<Component>>& Components() const { return components; }
    const Cloner& ClonerOf(std::size_t index) const { return cloners[index]; }

private:
    friend class Scene;

    void Attach(std::shared_ptr<Component> component, Cloner cloner, unsigned char steps);
    template <class T>
    static unsigned char StepsOf();
    void UpdateHierarchyActivity();
    template <class T>
    static Cloner MakeCloner();
    template <class T>
    void AppendComponents(std::vector<T*>& found) const;
    template <class T>
    void AppendComponentsInChildren(std::vector<T*>& found, bool includeInactive) const;
    // Forgets GetComponent's kept answers; called whenever a component comes or goes.
    void ForgetLookups() const {
        lookupTypes.clear();
        lookups.clear();
    }

    // GetComponent's answers by type, null ones too, and whether there are more. The
    // widget walks ask every object the same few questions every frame, and a
    // dynamic_cast that fails compares type names for each base class: a kept answer
    // is one pointer comparison. The types asked are kept apart from the answers, so
    // a search reads a few packed pointers and one answer (an idle frame's walks find
    // most of what they read out of the cache).
    struct Lookup {
        void* found;  // the first T* that dynamic_cast gave, or null
        bool several; // more than one component is a T
    };
    template <class T>
    Lookup LookUp() const;
    static constexpr std::size_t kMaxLookups = 24;

    Scene* scene;
    SceneObject* parent = nullptr;
    std::vector<std::shared_ptr<SceneObject>> children;
    std::vector<std::shared_ptr<Component>> components;
    std::vector<Cloner> cloners;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool destroyQueued = false;
    mutable std::vector<const std::type_info*> lookupTypes;
    mutable std::vector<Lookup> lookups; // by the index of the type in lookupTypes
};

#include "platform/core/Component.h"
#include "platform/core/ComponentAllocator.h"

template <class T>
SceneObject::Cloner SceneObject::MakeCloner() {
    if constexpr (std::is_copy_constructible_v<T>)
        return [](const Component& original) -> std::shared_ptr<Component> {
            return std::allocate_shared<T>(ComponentAllocator<T>(), static_cast<const T&>(original));
        };
    else
        return nullptr;
}

template <class T, class... Args>
T& SceneObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto component = std::allocate_shared<T>(ComponentAllocator<T>(), std::forward<Args>(args)...);
    T& added = *component;
    Attach(std::move(component), MakeCloner<T>(), StepsOf<T>());
    return added;
}

template <class T, class Configure>
requires std::invocable<Configure&, T&> &&
    (!std::is_constructible_v<T, Configure>)T& SceneObject::AddComponent(Configure&& configure) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    auto component = std::allocate_shared<T>(ComponentAllocator<T>());
    T& added = *component;
    component->object = this;
    configure(added);
    Attach(std::move(component), MakeCloner<T>(), StepsOf<T>());
    return added;
}

// A class that does not override a step names the base's member, whose type is a
// pointer to a member of Component.
template <class T>
unsigned char SceneObject::StepsOf() {
    unsigned char steps = 0;
    if (!std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>) steps |= Component::UpdateStep;
    if (!std::is_same_v<decltype(&T::OnLateUpdate), void (Component::*)()>) steps |= Component::LateUpdateStep;
    if (!std::is_same_v<decltype(&T::OnGui), void (Component::*)()>) steps |= Component::GuiStep;
    if (!std::is_same_v<decltype(&T::OnCameraRendered), void (Component::*)(Component&)>)
        steps |= Component::CameraStep;
    return steps;
}

template <class T>
SceneObject::Lookup SceneObject::LookUp() const {
    const std::type_info* type = &typeid(T);
    for (std::size_t i = 0, count = lookupTypes.size(); i < count; ++i)
        if (lookupTypes[i] == type) return lookups[i];
    Lookup made{nullptr, false};
    for (const auto& component : components)
        if (!component->IsDestroyed())
            if (T* typed = dynamic_cast<T*>(component.get())) {
                if (made.found) {
                    made.several = true;
                    break;
                }
                made.found = const_cast<void*>(static_cast<const void*>(typed));
            }
    if (lookups.size() < kMaxLookups) {
        lookupTypes.push_back(type);
        lookups.push_back(made);
    }
    return made;
}

template <class T>
T* SceneObject::GetComponent() const {
    return static_cast<T*>(LookUp<T>().found);
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> found;
    AppendComponents(found);
    return found;
}

// Most objects hold none or one of the type asked for, which the kept answer tells
// without a cast. By index, to the count at the start: a visit may add components.
template <class T, class Visit>
void SceneObject::ForEachComponent(Visit&& visit) const {
    Lookup lookup = LookUp<T>();
    if (!lookup.found) return;
    if (!lookup.several) {
        visit(*static_cast<T*>(lookup.found));
        return;
    }
    for (std::size_t i = 0, count = components.size(); i < count; ++i)
        if (Component* component = components[i].get(); !component->IsDestroyed())
            if (T* typed = dynamic_cast<T*>(component)) visit(*typed);
}

template <class T>
void SceneObject::AppendComponents(std::vector<T*>& found) const {
    ForEachComponent<T>([&found](T& typed) { found.push_back(&typed); });
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : children)
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    AppendComponentsInChildren(found, includeInactive);
    return found;
}

template <class T>
void SceneObject::AppendComponentsInChildren(std::vector<T*>& found, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy) return;
    AppendComponents(found);
    for (const auto& child : children) child->AppendComponentsInChildren(found, includeInactive);
}
