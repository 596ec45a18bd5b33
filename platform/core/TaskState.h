// Book-keeping of one frame task, shared by its handles and the scheduler. A state
// owns exactly one coroutine frame; a child task awaited by a parent has a state of
// its own that points back at the parent.
#pragma once

#include <coroutine>
#include <memory>
#include <string>

class Component;

enum class TaskStatus { Created, Running, Ended };

struct TaskState : std::enable_shared_from_this<TaskState> {
    std::coroutine_handle<> frame;
    std::string name;
    std::string waitingFor;
    Component* owner = nullptr;          // cleared when the owner lets go of its tasks
    TaskStatus status = TaskStatus::Created;
    bool stopRequested = false;
    bool executing = false;              // a step of this coroutine is on the stack
    bool frameDestroyed = false;
    std::shared_ptr<TaskState> child;    // the task this one awaits to its end
    std::weak_ptr<TaskState> parent;     // the task awaiting this one

    ~TaskState();
    void DestroyFrame();
};
