// The frame-task scheduler: resumes waiting tasks at the two points of the frame
// that the loop gives it (after the per-frame steps, and after the GUI pass).
// Rules it keeps:
// - Starting a task runs its first step before Start returns.
// - A wait queued during frame N is served at frame N+1 at the earliest, except an
//   end-of-frame wait queued before frame N's end-of-frame point, served then.
// - A stopped task never runs again. Its coroutine frame (and so its locals) is
//   destroyed at once when the stop comes from outside every task step, otherwise as
//   soon as the outermost running step returns.
// - Stopping a task stops the child it awaits. A child stopped on its own lets its
//   parent go on at the next frame.
// - An exception leaving a step, or thrown by a wait condition, is logged with the
//   task's name and ends that task only.
// The next-frame queue holds the coroutine handles themselves, and the task's place
// in it is kept in its promise: the common wait costs one push and one resume. The
// walk over it reads as little as it can around each resume (see RunNextFrameWaits):
// a walk of thousands of tasks is one long chain of such steps.
#pragma once

#include "platform/core/NextFrameQueue.h"
#include "platform/core/Task.h"
#include "platform/core/TaskHandle.h"
#include "platform/core/TaskState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler the waits of running code talk to (the engine's).
    static Scheduler* Current() { return current; }
    void MakeCurrent() { current = this; }

    // Wraps a task in a state without running it.
    std::shared_ptr<TaskState> Create(AnyTask task, std::string name, Component* owner);
    // Runs the first step of a created task.
    void Start(const std::shared_ptr<TaskState>& state);
    TaskHandle StartTask(AnyTask task, std::string name, Component* owner = nullptr);
    void Stop(const std::shared_ptr<TaskState>& state);

    // Frame position, set by the loop at the start of each frame.
    void SetFrame(std::int64_t frameCount, double scaledTime);
    std::int64_t FrameCount() const { return frame; }
    double ScaledTime() const { return time; }
    // Whether this frame's time has reached `end` (up to the rounding of summed deltas).
    bool TimeReached(double end) const { return time + kTimeTolerance >= end; }

    // Unscaled seconds from this frame until the first live timed wait is due at this
    // time scale (infinity when none is, or the scale stops scaled time).
    double SecondsToNextTimedWait(float scale) const;

    // The two resume points of the frame.
    void RunFrameWaits();
    void RunEndOfFrameWaits();

    // Used by the awaiters of Waits.h.
    // Inlined in every task's step, so a full chunk's case is a call apart.
    void QueueNextFrame(TaskPromiseBase& promise, std::coroutine_handle<> frame) noexcept {
        NextFrameQueue& queue = pendingNextFrame;
        if (queue.ChunkFull()) [[unlikely]] {
            QueueNextFrameInNewChunk(promise, frame);
            return;
        }
        promise.nextFrameSlot = queue.Next();
        queue.Append(frame);
    }
    void QueueNextFrameInNewChunk(TaskPromiseBase& promise, std::coroutine_handle<> frame) noexcept;
    void QueueEndOfFrame(TaskState& state);
    void QueueSeconds(TaskState& state, double seconds);
    void QueueCondition(TaskState& state, std::function<bool()> condition);
    void Resume(TaskState& state);
    bool InsideStep() const { return depth > 0; }
    // Whether the task waits for the next frame now.
    bool WaitsForNextFrame(const TaskState& state) { return NextFrameEntryOf(state) != nullptr; }

    // Live (started, not ended) tasks, for developer panels.
    std::vector<TaskHandle> LiveTasks() const;
    std::size_t LiveCount() const;

private:
    // Frame times are sums of deltas: 3 x (1/60) may land a hair below 0.05. A wait
    // ends at the frame whose time reaches its end up to this much.
    static constexpr double kTimeTolerance = 1e-9;

    // Queues hold plain pointers: the scheduler owns every started task in `owned`
    // until it has ended and no queue entry names it any more (`queued` counts them).
    struct FrameWait {
        TaskState* state;
        std::int64_t queuedFrame;
    };
    struct TimedWait {
        TaskState* state;
        std::int64_t queuedFrame;
        double resumeAt;
    };
    struct ConditionWait {
        TaskState* state;
        std::int64_t queuedFrame;
        std::function<bool()> condition;
    };

    void Enqueue(TaskState& state) { ++state.queued; }
    void Dequeue(TaskState& state);
    void ServeWait(TaskState& state);
    void Own(const std::shared_ptr<TaskState>& state);
    void Disown(TaskState& state);
    void Bury(TaskState& state);
    void Sweep();
    void ReleaseParent(TaskState& child);
    void RunNextFrameWaits();
    void ResumeEntries(std::coroutine_handle<>* entry, std::coroutine_handle<>* end, bool sweeps);
    void TakeOutOfNextFrame(TaskState& state);
    std::coroutine_handle<>* NextFrameEntryOf(const TaskState& state);
    void RunTimedWaits();
    void RunConditionWaits();
    void FailCondition(TaskState& state, const std::string& what);
    static bool IsLive(const TaskState& state) { return state.status == TaskStatus::Running && !state.stopRequested; }

    static inline Scheduler* current = nullptr;
    std::int64_t frame = -1; // before the first frame (frame 0), as Time counts
    double time = 0;
    bool inEndOfFrame = false;
    int depth = 0;
    // Next-frame waits queued during this frame (pendingNextFrame), and those due now,
    // queued before it (dueNextFrame); SetFrame swaps the two. A task's place is kept
    // in its promise.
    // (The queues are members, not pointers to them, so a step's push reads one
    // pointer less.)
    NextFrameQueue pendingNextFrame, dueNextFrame;
    // The queues being walked now (more than one only when a frame runs inside a
    // step): the walk takes its queue out of the two, so that its entries stay its
    // own whatever a step queues or a frame run inside a step swaps.
    std::vector<NextFrameQueue*> walkedNextFrame;
    // Something was buried since the last sweep (the walk checks this after each resume).
    bool buried = false;
    std::vector<FrameWait> endOfFrame, endOfFrameSpare;
    std::vector<TimedWait> timed;
    std::vector<ConditionWait> conditions;
    std::vector<std::shared_ptr<TaskState>> graveyard;
    std::vector<std::shared_ptr<TaskState>> owned;

    friend class TaskPromiseBase;
    friend bool TaskDetail::StartChild(std::coroutine_handle<>, TaskPromiseBase&, std::string, TaskPromiseBase&);
    void Finish(TaskState& state);
};
