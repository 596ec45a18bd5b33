#include "platform/core/Scheduler.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace {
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
        promise = nullptr;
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
    pendingNextFrame.Clear();
    dueNextFrame.Clear();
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

std::shared_ptr<TaskState> Scheduler::Create(AnyTask task, std::string name, Component* owner) {
    auto [frame, promise] = task.Release();
    if (!frame) return nullptr;
    auto state = std::make_shared<TaskState>();
    state->frame = frame;
    state->promise = promise;
    state->name = std::move(name);
    state->owner = owner;
    state->scheduler = this;
    promise->state = state.get();
    return state;
}

void Scheduler::Start(const std::shared_ptr<TaskState>& state) {
    if (!state || state->status != TaskStatus::Created) return;
    state->status = TaskStatus::Running;
    state->SetWait("first step");
    Own(state);
    Resume(*state);
}

TaskHandle Scheduler::StartTask(AnyTask task, std::string name, Component* owner) {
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
    TakeOutOfNextFrame(*state);
    ++depth; // one sweep, after the whole family is marked
    if (auto child = state->child) Stop(child);
    ReleaseParent(*state);
    Bury(*state);
    --depth;
    if (depth == 0) Sweep();
}

// The task's place in the next-frame queue, if it waits there now: the place its
// promise last noted still holds its frame (a place from an earlier wait has been
// served and cleared, or holds another task's frame).
std::coroutine_handle<>* Scheduler::NextFrameEntryOf(const TaskState& state) {
    const TaskPromiseBase* promise = state.promise;
    if (!promise || !state.frame) return nullptr;
    std::coroutine_handle<>* slot = promise->nextFrameSlot;
    if (!slot) return nullptr;
    bool held = pendingNextFrame.Holds(slot) || dueNextFrame.Holds(slot);
    for (const NextFrameQueue* walked : walkedNextFrame) held = held || walked->Holds(slot);
    if (!held || *slot != state.frame) return nullptr;
    return slot;
}

void Scheduler::QueueNextFrameInNewChunk(TaskPromiseBase& promise, std::coroutine_handle<> frame) noexcept {
    NextFrameQueue& queue = pendingNextFrame;
    queue.StartChunk();
    promise.nextFrameSlot = queue.Next();
    queue.Append(frame);
}

// Clears the task's next-frame entry, so the queue never resumes a stopped task.
void Scheduler::TakeOutOfNextFrame(TaskState& state) {
    if (std::coroutine_handle<>* entry = NextFrameEntryOf(state)) *entry = {};
}

// A child that ended on its own account (stopped through its handle) lets the
// parent that waited for it go on at the next frame.
void Scheduler::ReleaseParent(TaskState& child) {
    std::shared_ptr<TaskState> parent = std::move(child.parent);
    if (!parent || parent->child.get() != &child) return;
    parent->child.reset();
    if (IsLive(*parent)) {
        QueueCondition(*parent, nullptr); // a wait that holds: served at the next frame
        parent->SetWait("next frame");
    }
}

void Scheduler::Finish(TaskState& state) {
    state.status = TaskStatus::Ended;
    state.SetWait("ended");
    Bury(state);
}

void Scheduler::Bury(TaskState& state) {
    graveyard.push_back(state.shared_from_this());
    buried = true;
}

void Scheduler::Sweep() {
    ++depth; // destructors of task locals may stop tasks: defer those to this loop
    buried = false;
    while (!graveyard.empty()) {
        std::vector<std::shared_ptr<TaskState>> doomed;
        doomed.swap(graveyard);
        for (auto& state : doomed) {
            // A task stopped inside its own step may have queued a wait since.
            TakeOutOfNextFrame(*state);
            state->DestroyFrame();
            if (state->queued == 0) Disown(*state);
        }
    }
    --depth;
}

void Scheduler::SetFrame(std::int64_t frameCount, double scaledTime) {
    frame = frameCount;
    time = scaledTime;
    // Everything queued for the next frame before this one began is due now: the
    // pending queue becomes the due one. (Were entries of the due one left unserved,
    // by a frame run inside a step of this scheduler, they would keep their places
    // and be served at the following frame.)
    pendingNextFrame.SwapWith(dueNextFrame);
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

// The hot loop: one resume per entry, no sweep unless something ended. The walk
// takes the due queue out of the scheduler, so its entries stay where they are
// whatever a step queues (new waits go to the pending queue), and reads nothing but
// the entry and the `buried` flag around each resume; a step may stop a task further
// on (its entry is emptied then, found through walkedNextFrame).
void Scheduler::RunNextFrameWaits() {
    NextFrameQueue walked;
    walked.SwapWith(dueNextFrame);
    struct Listed { // in walkedNextFrame for as long as the walk runs
        std::vector<NextFrameQueue*>& list;
        Listed(std::vector<NextFrameQueue*>& list, NextFrameQueue& queue) : list(list) { list.push_back(&queue); }
        ~Listed() { list.pop_back(); }
        Listed(const Listed&) = delete;
        Listed& operator=(const Listed&) = delete;
    } listed(walkedNextFrame, walked);
    // The loop counts as one step deep throughout (nothing but the resumes runs in
    // it), so a resume costs no book-keeping of its own; a sweep runs as at depth 0.
    int outer = depth++;
    for (std::size_t chunk = 0; chunk < walked.ChunksInUse(); ++chunk)
        ResumeEntries(walked.ChunkBegin(chunk), walked.ChunkEnd(chunk), outer == 0);
    --depth;
    // The chunks are kept for the next frame's waits, unless a frame run inside a
    // step has queued some in the due queue meanwhile.
    walked.Clear();
    if (dueNextFrame.IsEmpty()) dueNextFrame.SwapWith(walked);
}

// Out of line and at the start of a cache line: the loop is a few instructions
// around each resume, and where it happened to straddle two lines (as the size of
// the code before it decided) it took a fifth longer.
__attribute__((noinline, aligned(64))) void Scheduler::ResumeEntries(std::coroutine_handle<>* entry,
                                                                     std::coroutine_handle<>* end, bool sweeps) {
    for (; entry != end; ++entry) {
        std::coroutine_handle<> frame = *entry;
        if (!frame) continue;
        frame.resume();
        if (buried && sweeps) {
            --depth;
            Sweep();
            ++depth;
        }
    }
}

double Scheduler::SecondsToNextTimedWait(float scale) const {
    double seconds = std::numeric_limits<double>::infinity();
    if (scale <= 0) return seconds;
    for (const TimedWait& wait : timed)
        if (IsLive(*wait.state)) seconds = std::min(seconds, (wait.resumeAt - time) / scale);
    return seconds;
}

void Scheduler::RunTimedWaits() {
    if (timed.empty()) return;
    std::vector<TaskState*> due;
    std::erase_if(timed, [&](TimedWait& wait) {
        if (IsLive(*wait.state) && (wait.queuedFrame >= frame || !TimeReached(wait.resumeAt))) return false;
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
                FailCondition(state, error.what());
                continue;
            } catch (...) {
                FailCondition(state, "unknown exception");
                continue;
            }
        }
        if (!ready) {
            conditions.push_back(std::move(wait));
            continue;
        }
        ServeWait(state);
    }
}

// A condition that throws ends its task only: the entry is dropped and the task is
// stopped as if from outside (its locals are destroyed, a parent goes on).
void Scheduler::FailCondition(TaskState& state, const std::string& what) {
    Log::Error("Frame task " + state.name + ": its wait condition failed: " + what + "; the task ends");
    std::shared_ptr<TaskState> keep = state.shared_from_this();
    --state.queued;
    Stop(keep);
    if (state.queued == 0 && state.frameDestroyed) Disown(state);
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
