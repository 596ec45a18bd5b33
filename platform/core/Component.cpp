/*
 * Ties a component to its scene and to the tasks it starts. Tasks come from the current scheduler
 * with this component as owner, and only weak references to their states are kept here. Through
 * that list the component stops its tasks together and clears their owner when it is freed.
 */
#include "platform/core/Component.h"

#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"

#include <algorithm>

Component::~Component() {
    if (!tasks) return;
    // A task state held elsewhere may outlive the component, so its owner pointer must not be left
    // dangling.
    for (auto& weak : tasks->list)
        if (auto state = weak.lock()) state->owner = nullptr;
}

Scene& Component::GetScene() const { return object->GetScene(); }

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    if (object) object->GetScene().EnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const { return enabled && object && !destroyed && object->ActiveInHierarchy(); }

TaskHandle Component::CreateTask(AnyTask task, std::string name) {
    Scheduler* scheduler = Scheduler::Current();
    if (!scheduler || destroyed) return {};
    auto state = scheduler->Create(std::move(task), std::move(name), this);
    if (!state) return {};
    if (!tasks) tasks = std::make_unique<OwnedTasks>();
    // Dead and ended entries are swept only at this threshold, which then becomes twice what is
    // left: 16 entries with 10 kept sweep next at 20.
    if (tasks->list.size() >= tasks->compactAt) {
        std::erase_if(tasks->list, [](const std::weak_ptr<TaskState>& weak) {
            auto locked = weak.lock();
            return !locked || locked->status == TaskStatus::Ended;
        });
        tasks->compactAt = std::max<std::size_t>(16, 2 * tasks->list.size());
    }
    tasks->list.push_back(state);
    return TaskHandle(state);
}

TaskHandle Component::StartTask(AnyTask task, std::string name) {
    TaskHandle handle = CreateTask(std::move(task), std::move(name));
    handle.Start();
    return handle;
}

void Component::StopTask(const TaskHandle& handle) { handle.Stop(); }

void Component::StopAllTasks() {
    if (!tasks) return;
    std::vector<std::weak_ptr<TaskState>> owned;
    // Taken out first, so a task added while these stop goes to the emptied list and cannot upset
    // the loop.
    owned.swap(tasks->list);
    for (auto& weak : owned)
        if (auto state = weak.lock(); state && state->status == TaskStatus::Running) TaskHandle(state).Stop();
}
