#include "platform/core/Scheduler.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace {
Scheduler* current = nullptr;

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}
} // namespace

TaskState::~TaskState() { DestroyFrame(); }

void TaskState::DestroyFrame() {
    if (frame && !frameDestroyed) {
        frameDestroyed = true;
        std::coroutine_handle<> doomed = frame;
        frame = {};
        doomed.destroy();
    }
}

Scheduler::Scheduler() {
    if (!current) current = this;
}

Scheduler::~Scheduler() {
    // Frames are destroyed while this scheduler is still current, so destructors of
    // task locals that stop other tasks find it.
    Scheduler* previous = current;
    current = this;
    for (auto& weak : live)
        if (auto state = weak.lock()) {
            state->status = TaskStatus::Ended;
            state->stopRequested = true;
            graveyard.push_back(state);
        }
    nextFrame.clear();
    endOfFrame.clear();
    timed.clear();
    conditions.clear();
    depth = 0;
    Sweep();
    current = previous == this ? nullptr : previous;
}

Scheduler* Scheduler::Current() { return current; }
void Scheduler::MakeCurrent() { current = this; }

std::shared_ptr<TaskState> Scheduler::Create(Task task, std::string name, Component* owner) {
    Task::Handle handle = task.Release();
    if (!handle) return nullptr;
    auto state = std::make_shared<TaskState>();
    state->frame = handle;
    state->name = std::move(name);
    state->owner = owner;
    handle.promise().state = state.get();
    return state;
}

void Scheduler::Start(const std::shared_ptr<TaskState>& state) {
    if (!state || state->status != TaskStatus::Created) return;
    state->status = TaskStatus::Running;
    state->waitingFor = "first step";
    if (live.size() > 64 && live.size() > 2 * LiveCount())
        std::erase_if(live, [](const std::weak_ptr<TaskState>& weak) {
            auto locked = weak.lock();
            return !locked || locked->status == TaskStatus::Ended;
        });
    live.push_back(state);
    Resume(state);
}

TaskHandle Scheduler::StartTask(Task task, std::string name, Component* owner) {
    auto state = Create(std::move(task), std::move(name), owner);
    Start(state);
    return TaskHandle(state);
}

void Scheduler::Resume(const std::shared_ptr<TaskState>& state) {
    if (!IsLive(*state) || !state->frame) return;
    std::shared_ptr<TaskState> keep = state;
    state->waitingFor = "running";
    ++depth;
    state->frame.resume();
    --depth;
    if (depth == 0) Sweep();
}

bool Scheduler::IsLive(const TaskState& state) {
    return state.status == TaskStatus::Running && !state.stopRequested;
}

void Scheduler::Stop(const std::shared_ptr<TaskState>& stopping) {
    if (!stopping || stopping->status != TaskStatus::Running || stopping->stopRequested) return;
    std::shared_ptr<TaskState> state = stopping; // the caller's pointer may be the parent's child link
    state->stopRequested = true;
    state->status = TaskStatus::Ended;
    state->waitingFor = "stopped";
    ++depth; // one sweep, after the whole family is marked
    if (auto child = state->child) Stop(child);
    ReleaseParent(*state);
    Bury(state);
    --depth;
    if (depth == 0) Sweep();
}

// A child that ended on its own account (stopped through its handle) lets the
// parent that waited for it go on at the next frame.
void Scheduler::ReleaseParent(TaskState& child) {
    auto parent = child.parent.lock();
    if (!parent || parent->child.get() != &child) return;
    parent->child.reset();
    if (IsLive(*parent)) QueueNextFrame(*parent);
}

void Scheduler::Finish(TaskState& state) {
    state.status = TaskStatus::Ended;
    state.waitingFor = "ended";
    Bury(state.shared_from_this());
}

void Scheduler::Bury(const std::shared_ptr<TaskState>& state) { graveyard.push_back(state); }

void Scheduler::Sweep() {
    ++depth; // destructors of task locals may stop tasks: defer those to this loop
    while (!graveyard.empty()) {
        std::vector<std::shared_ptr<TaskState>> doomed;
        doomed.swap(graveyard);
        for (auto& state : doomed) state->DestroyFrame();
    }
    --depth;
}

void Scheduler::SetFrame(std::int64_t frameCount, double scaledTime) {
    frame = frameCount;
    time = scaledTime;
}

void Scheduler::QueueNextFrame(TaskState& state) {
    state.waitingFor = "next frame";
    nextFrame.push_back({state.shared_from_this(), frame});
}

void Scheduler::QueueEndOfFrame(TaskState& state) {
    state.waitingFor = "end of frame";
    // Queued while the end-of-frame point runs: served at the next frame's.
    endOfFrame.push_back({state.shared_from_this(), inEndOfFrame ? frame : frame - 1});
}

void Scheduler::QueueSeconds(TaskState& state, double seconds) {
    state.waitingFor = SecondsText(seconds);
    timed.push_back({state.shared_from_this(), frame, time + seconds});
}

void Scheduler::QueueCondition(TaskState& state, std::function<bool()> condition) {
    state.waitingFor = "condition";
    conditions.push_back({state.shared_from_this(), frame, std::move(condition)});
}

void Scheduler::RunFrameWaits() {
    RunNextFrameWaits();
    RunTimedWaits();
    RunConditionWaits();
}

void Scheduler::RunNextFrameWaits() {
    nextFrameSpare.clear();
    nextFrameSpare.swap(nextFrame);
    for (FrameWait& wait : nextFrameSpare) {
        if (wait.queuedFrame >= frame)
            nextFrame.push_back(std::move(wait));
        else
            Resume(wait.state);
    }
    nextFrameSpare.clear();
}

void Scheduler::RunTimedWaits() {
    if (timed.empty()) return;
    std::vector<TimedWait> due;
    std::erase_if(timed, [&](TimedWait& wait) {
        if (!IsLive(*wait.state)) return true;
        if (wait.queuedFrame >= frame || time < wait.resumeAt) return false;
        due.push_back(std::move(wait));
        return true;
    });
    for (TimedWait& wait : due) Resume(wait.state);
}

void Scheduler::RunConditionWaits() {
    if (conditions.empty()) return;
    std::vector<ConditionWait> waiting;
    waiting.swap(conditions);
    for (ConditionWait& wait : waiting) {
        if (!IsLive(*wait.state)) continue;
        bool ready = false;
        if (wait.queuedFrame < frame) {
            try {
                ready = !wait.condition || wait.condition();
            } catch (const std::exception& error) {
                Log::Error("Frame task " + wait.state->name + ": its wait condition failed: " + error.what());
                ready = true;
            }
        }
        if (ready)
            Resume(wait.state);
        else
            conditions.push_back(std::move(wait));
    }
}

void Scheduler::RunEndOfFrameWaits() {
    inEndOfFrame = true;
    endOfFrameSpare.clear();
    endOfFrameSpare.swap(endOfFrame);
    for (FrameWait& wait : endOfFrameSpare) {
        if (wait.queuedFrame >= frame)
            endOfFrame.push_back(std::move(wait));
        else
            Resume(wait.state);
    }
    endOfFrameSpare.clear();
    inEndOfFrame = false;
}

std::vector<TaskHandle> Scheduler::LiveTasks() const {
    std::vector<TaskHandle> tasks;
    for (const auto& weak : live)
        if (auto state = weak.lock(); state && state->status == TaskStatus::Running) tasks.emplace_back(state);
    return tasks;
}

std::size_t Scheduler::LiveCount() const {
    std::size_t count = 0;
    for (const auto& weak : live)
        if (auto state = weak.lock(); state && state->status == TaskStatus::Running) ++count;
    return count;
}
