// The scene: owns every object and component and runs their steps for the frame
// loop. Components added before the loop runs get their creation and enable steps
// at the first frame, all of them before any first-activation step; components
// added while it runs get them at once, inside the call that added them, and their
// first-activation step at the start of the next frame. Destruction asked with
// Destroy happens at the end of the frame; DestroyImmediate at once.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

class FrameCosts;

class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
    // Copies the template's tree as the last child of the parent (a root when null):
    // every object and component is copied, and every Ref inside the copied
    // components that points into the template tree points into the copy instead.
    // With configure, it is called with the copy before any of the copy's creation
    // steps run (set the copy's fields there, not after Clone returns).
    SceneObject& Clone(const SceneObject& original, SceneObject* parent,
                       const std::function<void(SceneObject& copy)>& configure = {});
    void Destroy(SceneObject& object);
    void DestroyImmediate(SceneObject& object);

    const std::vector<std::shared_ptr<SceneObject>>& Roots() const { return roots; }
    // The first object with that name, in hierarchy order (depth first, sibling order).
    SceneObject* FindObject(std::string_view name, bool includeInactive = false) const;
    SceneObject* FindObjectWithTag(std::string_view tag) const;
    template <class T>
    T* FindFirst(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const;
    // The same into a list the caller keeps (emptied first), so that a walk made
    // every frame reuses its memory.
    template <class T>
    void FindAll(std::vector<T*>& into, bool includeInactive = false) const;

    // Moves whenever what FindAll may answer changes (components come or go, objects
    // are activated, deactivated or moved), so a caller may keep a list made from it.
    std::uint64_t StructureVersion() const { return structureVersion; }

    // Frame steps, called by the loop.
    void SetRunning(bool value) { running = value; }
    bool IsRunning() const { return running; }
    void RunStartSteps();
    // With costs (the engine's, when it measures), each step's time is added to them.
    void RunUpdateSteps(FrameCosts* costs = nullptr);
    void RunLateUpdateSteps(FrameCosts* costs = nullptr);
    void RunCameraRendered(Component& camera);
    void RunGuiSteps();
    // Whether a component drawing in the GUI pass (an OnGui of its own) was ever added.
    bool HasGuiSteps() const;
    void RunDestruction();
    void RunQuit();
    std::size_t ComponentCount() const;

private:
    friend class SceneObject;
    friend class Component;

    void Register(Component& component);
    void Awaken(Component& component);
    void EnableStep(Component& component);
    void DisableStep(Component& component);
    void QueueStart(Component& component);
    void ActivationChanged(SceneObject& object, bool wasActive);
    void EnabledChanged(Component& component);
    void DestroyNow(SceneObject& object);
    void DestroyComponentNow(Component& component);
    void Detach(SceneObject& object);
    std::vector<std::shared_ptr<SceneObject>>& SiblingsOf(SceneObject& object);
    std::shared_ptr<SceneObject> CopyTree(const SceneObject& original, SceneObject* parent,
                                          std::vector<std::pair<const SceneEntity*, std::shared_ptr<SceneEntity>>>& map);
    void WakeTree(SceneObject& object);
    static void UpdateStepping(Component& component) {
        component.stepping = component.started && component.enabledStepDone && !component.destroyed;
    }
    void AddStepper(std::vector<Component*>& list, Component& component);
    void EndStepWalk();
    template <class Step>
    void ForEachLive(const std::vector<Component*>& list, Step step);
    void ForgetDead();
    // What FindAll and FindFirst answer depends on which components exist, are
    // destroyed and sit on active objects; each change of those bumps the version,
    // and a kept list of an older version is made again.
    void StructureChanged() { ++structureVersion; }
    template <class T>
    const std::vector<void*>& Listed(bool includeInactive) const;

    // A kept answer for one type. Its members (every registered component that is a
    // T, with its T*, in the order added) follow the registry as components come and
    // go, so a structure change only filters them again; whether a component is a T
    // is a property of its dynamic type, asked once per type seen.
    struct TypeList {
        const std::type_info* type;
        bool includeInactive;
        std::uint64_t version;
        void* (*cast)(Component*);
        std::vector<void*> found; // each a T*, in the order components were added
        std::vector<std::pair<Component*, void*>> members;
        std::vector<std::pair<const std::type_info*, bool>> kinds; // dynamic type, is a T
        void Offer(Component& component);
        void Refilter(std::uint64_t structure);
    };
    template <class T>
    static void* CastTo(Component* component) {
        return dynamic_cast<T*>(component);
    }
    TypeList& NewTypeList(const std::type_info& type, bool includeInactive, void* (*cast)(Component*)) const;

    std::vector<std::shared_ptr<SceneObject>> roots;
    std::vector<Component*> registry; // every attached component, in order added
    // The components that override each step, in order added. Destroyed entries stay
    // (marked) until the end of the frame, kept alive by `dead`, so a walk in progress
    // never touches freed memory.
    std::vector<Component*> updaters, lateUpdaters, guiDrawers, cameraListeners;
    int stepWalks = 0; // walks over those lists in progress (nothing changes them then)
    struct Joining {
        std::vector<Component*>* list;
        Component* component;
    };
    std::vector<Joining> joining; // components added to a list while walks ran
    std::vector<std::shared_ptr<SceneEntity>> dead;
    std::vector<std::weak_ptr<Component>> startQueue;
    std::vector<std::weak_ptr<SceneObject>> destroyQueue;
    std::vector<std::weak_ptr<Component>> removalQueue;
    bool running = false;
    bool quitting = false;
    bool waitingForFirstFrame = false; // components registered before the loop ran
    std::uint64_t structureVersion = 0;
    mutable std::vector<TypeList> typeLists;
};

// The frame's walks (the draw list, the cameras, the fingerprint) ask for the same
// few types every frame, so each answer is kept until the structure changes.
template <class T>
const std::vector<void*>& Scene::Listed(bool includeInactive) const {
    const std::type_info* type = &typeid(T);
    TypeList* list = nullptr;
    for (TypeList& kept : typeLists)
        if (kept.type == type && kept.includeInactive == includeInactive) list = &kept;
    if (!list) list = &NewTypeList(*type, includeInactive, &CastTo<std::remove_const_t<T>>);
    if (list->version != structureVersion) list->Refilter(structureVersion);
    return list->found;
}

template <class T>
T* Scene::FindFirst(bool includeInactive) const {
    const std::vector<void*>& found = Listed<T>(includeInactive);
    return found.empty() ? nullptr : static_cast<T*>(found.front());
}

template <class T>
std::vector<T*> Scene::FindAll(bool includeInactive) const {
    std::vector<T*> typed;
    FindAll(typed, includeInactive);
    return typed;
}

template <class T>
void Scene::FindAll(std::vector<T*>& into, bool includeInactive) const {
    const std::vector<void*>& found = Listed<T>(includeInactive);
    into.clear();
    into.reserve(found.size());
    for (void* each : found) into.push_back(static_cast<T*>(each));
}
