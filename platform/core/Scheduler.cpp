#include "platform/core/Scheduler.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <utility>
#include <cstdio>

namespace {
// Frame times are sums of deltas: 3 x (1/60) may land a hair below 0.05. A wait ends
// at the frame whose time reaches its end up to this much.
constexpr double timeTolerance = 1e-9;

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
    nextFrame.clear();
    nextFrameDue.clear();
    endOfFrame.clear();
    timed.clear();
    conditions.clear();
    std::vector<std::shared_ptr<TaskState>> all = owned;
    for (auto& state : all) {
        state->status = TaskStatus::Ended;
        state->stopRequested = true;
        state->queued = 0;
        graveyard.push_back(state);
    }
    depth = 0;
    Sweep();
    owned.clear();
    current = previous == this ? nullptr : previous;
}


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
    state->SetWait("first step");
    Own(state);
    Resume(*state);
}

TaskHandle Scheduler::StartTask(Task task, std::string name, Component* owner) {
    auto state = Create(std::move(task), std::move(name), owner);
    Start(state);
    return TaskHandle(state);
}

void Scheduler::Own(const std::shared_ptr<TaskState>& state) {
    state->owned = true;
    state->ownedIndex = owned.size();
    owned.push_back(state);
}

// Swap-removes the state from the owned list; a handle may still keep it.
void Scheduler::Disown(TaskState& state) {
    if (!state.owned) return;
    state.owned = false;
    std::size_t index = state.ownedIndex;
    std::shared_ptr<TaskState> keep = std::move(owned[index]);
    if (index + 1 != owned.size()) {
        owned[index] = std::move(owned.back());
        owned[index]->ownedIndex = index;
    }
    owned.pop_back();
}

void Scheduler::Dequeue(TaskState& state) {
    --state.queued;
    if (state.queued == 0 && state.status == TaskStatus::Ended && state.frameDestroyed) Disown(state);
}

// Takes one queue entry off the task and resumes it when it is still live. A task
// that ended meanwhile may be freed by the last Dequeue, so it is not touched after.
void Scheduler::ServeWait(TaskState& state) {
    if (IsLive(state)) {
        --state.queued;
        Resume(state);
    } else {
        Dequeue(state);
    }
}

void Scheduler::Resume(TaskState& state) {
    if (!IsLive(state) || !state.frame) return;
    ++depth;
    state.frame.resume();
    --depth;
    if (depth == 0 && !graveyard.empty()) Sweep();
}

void Scheduler::Stop(const std::shared_ptr<TaskState>& stopping) {
    if (!stopping || stopping->status != TaskStatus::Running || stopping->stopRequested) return;
    std::shared_ptr<TaskState> state = stopping; // the caller's pointer may be the parent's child link
    state->stopRequested = true;
    state->status = TaskStatus::Ended;
    state->SetWait("stopped");
    ++depth; // one sweep, after the whole family is marked
    if (auto child = state->child) Stop(child);
    ReleaseParent(*state);
    Bury(*state);
    --depth;
    if (depth == 0) Sweep();
}

// A child that ended on its own account (stopped through its handle) lets the
// parent that waited for it go on at the next frame.
void Scheduler::ReleaseParent(TaskState& child) {
    std::shared_ptr<TaskState> parent = std::move(child.parent);
    if (!parent || parent->child.get() != &child) return;
    parent->child.reset();
    if (IsLive(*parent)) QueueNextFrame(*parent);
}

void Scheduler::Finish(TaskState& state) {
    state.status = TaskStatus::Ended;
    state.SetWait("ended");
    Bury(state);
}

void Scheduler::Bury(TaskState& state) { graveyard.push_back(state.shared_from_this()); }

void Scheduler::Sweep() {
    ++depth; // destructors of task locals may stop tasks: defer those to this loop
    while (!graveyard.empty()) {
        std::vector<std::shared_ptr<TaskState>> doomed;
        doomed.swap(graveyard);
        for (auto& state : doomed) {
            state->DestroyFrame();
            if (state->queued == 0) Disown(*state);
        }
    }
    --depth;
}

void Scheduler::SetFrame(std::int64_t frameCount, double scaledTime) {
    frame = frameCount;
    time = scaledTime;
    // Everything queued for the next frame before this one began is due now.
    if (nextFrameDue.empty())
        nextFrameDue.swap(nextFrame);
    else {
        nextFrameDue.insert(nextFrameDue.end(), nextFrame.begin(), nextFrame.end());
        nextFrame.clear();
    }
}

void Scheduler::QueueEndOfFrame(TaskState& state) {
    state.SetWait("end of frame");
    Enqueue(state);
    // Queued while the end-of-frame point runs: served at the next frame's.
    endOfFrame.push_back({&state, inEndOfFrame ? frame : frame - 1});
}

void Scheduler::QueueSeconds(TaskState& state, double seconds) {
    state.SetWait("seconds", SecondsText(seconds));
    Enqueue(state);
    timed.push_back({&state, frame, time + seconds});
}

void Scheduler::QueueCondition(TaskState& state, std::function<bool()> condition) {
    state.SetWait("condition");
    Enqueue(state);
    conditions.push_back({&state, frame, std::move(condition)});
}

void Scheduler::RunFrameWaits() {
    RunNextFrameWaits();
    RunTimedWaits();
    RunConditionWaits();
}

void Scheduler::RunNextFrameWaits() {
    for (TaskState* waiting : nextFrameDue) {
        TaskState& state = *waiting;
        if (IsLive(state) && state.frame) {
            // The common case, kept short: one resume, no sweep unless something ended.
            --state.queued;
            ++depth;
            state.frame.resume();
            --depth;
            if (!graveyard.empty() && depth == 0) Sweep();
        } else {
            Dequeue(state);
        }
    }
    nextFrameDue.clear();
}

void Scheduler::RunTimedWaits() {
    if (timed.empty()) return;
    std::vector<TaskState*> due;
    std::erase_if(timed, [&](TimedWait& wait) {
        if (IsLive(*wait.state) && (wait.queuedFrame >= frame || time + timeTolerance < wait.resumeAt)) return false;
        due.push_back(wait.state);
        return true;
    });
    for (TaskState* state : due) ServeWait(*state);
}

void Scheduler::RunConditionWaits() {
    if (conditions.empty()) return;
    std::vector<ConditionWait> waiting;
    waiting.swap(conditions);
    for (ConditionWait& wait : waiting) {
        TaskState& state = *wait.state;
        bool ready = !IsLive(state);
        if (!ready && wait.queuedFrame < frame) {
            try {
                ready = !wait.condition || wait.condition();
            } catch (const std::exception& error) {
                Log::Error("Frame task " + state.name + ": its wait condition failed: " + error.what());
                ready = true;
            }
        }
        if (!ready) {
            conditions.push_back(std::move(wait));
            continue;
        }
        ServeWait(state);
    }
}

void Scheduler::RunEndOfFrameWaits() {
    inEndOfFrame = true;
    endOfFrameSpare.clear();
    endOfFrameSpare.swap(endOfFrame);
    for (FrameWait& wait : endOfFrameSpare) {
        if (wait.queuedFrame >= frame) {
            endOfFrame.push_back(wait);
            continue;
        }
        ServeWait(*wait.state);
    }
    endOfFrameSpare.clear();
    inEndOfFrame = false;
}

std::vector<TaskHandle> Scheduler::LiveTasks() const {
    std::vector<TaskHandle> tasks;
    for (const auto& state : owned)
        if (state->status == TaskStatus::Running) tasks.emplace_back(state);
    return tasks;
}

std::size_t Scheduler::LiveCount() const {
    std::size_t count = 0;
    for (const auto& state : owned)
        if (state->status == TaskStatus::Running) ++count;
    return count;
}
