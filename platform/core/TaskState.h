// Book-keeping of one frame task, shared by its handles and the scheduler. A state
// owns exactly one coroutine frame; a child task awaited by a parent has a state of
// its own that points back at the parent. The fields a next-frame resume touches are
// in the frame's promise (TaskPromise.h), not here.
#pragma once

#include <coroutine>
#include <memory>
#include <string>

class Component;

enum class TaskStatus : unsigned char { Created, Running, Ended };

class Scheduler;
class TaskPromiseBase;

struct TaskState : std::enable_shared_from_this<TaskState> {
    std::coroutine_handle<> frame;
    TaskPromiseBase* promise = nullptr; // inside the frame; null once it is destroyed
    const char* waitKind = "";          // what it waits for, a fixed text
    int queued = 0;                     // entries of the scheduler's queues that name this task
    TaskStatus status = TaskStatus::Created;
    bool stopRequested = false;
    bool hasDetail = false; // waitDetail describes the current wait
    bool frameDestroyed = false;
    bool owned = false;
    std::size_t ownedIndex = 0; // place in the scheduler's list of owned tasks

    std::string name;
    std::string waitDetail;            // the particulars, when there are any ("0.5 s", a task's name)
    Component* owner = nullptr;        // cleared when the owner lets go of its tasks
    Scheduler* scheduler = nullptr;    // the one that runs it (handles stop it there)
    std::shared_ptr<TaskState> child;  // the task this one awaits to its end
    std::shared_ptr<TaskState> parent; // the task awaiting this one, kept alive by it

    // One store on the hot path; the particulars are kept only for waits that have them.
    void SetWait(const char* kind) {
        waitKind = kind;
        hasDetail = false;
    }
    void SetWait(const char* kind, std::string detail) {
        waitKind = kind;
        waitDetail = std::move(detail);
        hasDetail = true;
    }
    std::string WaitingFor() const;

    ~TaskState();
    void DestroyFrame();
};
