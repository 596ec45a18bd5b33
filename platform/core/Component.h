// The base of every behaviour attached to a scene object. Its life:
// construction (field defaults) -> OnCreate -> OnEnable -> OnStart (before the first
// OnUpdate, at the start of a frame) -> OnUpdate/OnLateUpdate each frame ->
// OnDisable -> OnDestroy. OnQuit runs once when the program quits, before the
// destruction. Frame tasks started through StartTask belong to the component: they
// stop when it is destroyed or its object is deactivated (not when the component
// alone is disabled).
#pragma once

#include "platform/core/Ref.h"
#include "platform/core/SceneEntity.h"
#include "platform/core/Task.h"
#include "platform/core/TaskHandle.h"

#include <memory>
#include <string>
#include <vector>

class Scene;
class SceneObject;

class Component : public SceneEntity {
public:
    Component() = default;
    // A copy (a clone) starts a life of its own: no object, no tasks, not created.
    Component(const Component& other) : SceneEntity(other), enabled(other.enabled), steps(other.steps) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    SceneObject& Object() const { return *object; }
    bool HasObject() const { return object != nullptr; }
    Scene& GetScene() const;

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled, on an object that is active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Starts a task owned by this component; its first step runs before this returns.
    TaskHandle StartTask(AnyTask task, std::string name = "task");
    // Makes a task owned by this component without running it; TaskHandle::Start runs it.
    TaskHandle CreateTask(AnyTask task, std::string name = "task");
    void StopTask(const TaskHandle& handle);
    void StopAllTasks();

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    // Runs after each camera has rendered the scene; the argument is the camera.
    virtual void OnCameraRendered(Component& camera) { (void)camera; }
    virtual void OnGui() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnQuit() {}

private:
    friend class Scene;
    friend class SceneObject;

    // Which per-frame steps the concrete class overrides; the scene walks only those.
    enum Step : unsigned char { UpdateStep = 1, LateUpdateStep = 2, GuiStep = 4, CameraStep = 8 };

    // The tasks a component started, kept apart: most components start none, and
    // the frame's walk reads components by the thousand, so they stay small.
    struct OwnedTasks {
        std::vector<std::weak_ptr<TaskState>> list;
        std::size_t compactAt = 16;
    };

    // The flags come first so that they fill the room left at the end of the
    // entity's fields: a component is 48 bytes before its own class's fields.
    bool enabled = true;
    unsigned char steps = UpdateStep | LateUpdateStep | GuiStep | CameraStep;
    // Started, its enable step done and not destroyed: the one flag the frame's walks
    // read to know whether its per-frame steps run (Scene::UpdateStepping keeps it).
    bool stepping = false;
    bool created : 1 = false;
    bool enabledStepDone : 1 = false; // OnEnable ran and OnDisable has not yet
    bool started : 1 = false;
    bool startQueued : 1 = false;
    bool removalQueued : 1 = false;
    SceneObject* object = nullptr;
    std::unique_ptr<OwnedTasks> tasks; // made at the first task
};

#include "platform/core/SceneObject.h"

template <class T>
T* Component::GetComponent() const {
    return object ? object->GetComponent<T>() : nullptr;
}
