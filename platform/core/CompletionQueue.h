// The one way back to the main thread: worker threads (the HTTP client, the image
// encoder, later the decoder and the audio callback) post work here and the engine
// runs it at the input phase of the next frame, so no harness adds a hook for it.
// Rules it keeps:
// - Post may be called from any thread, also while a drain runs.
// - A drain runs what was posted before it began, in the order posted; work posted
//   during a drain waits for the next one (a pump that posts itself again runs once
//   a frame, never in a loop).
// - Work that throws is logged and dropped; the rest still runs.
// - The queue is shared: a worker may keep it after its engine is gone, its posts
//   then go nowhere.
// - Its wake descriptor (made on first use) is readable while work waits for a drain,
//   so a loop can sleep until something is handed over.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CompletionQueue {
public:
    CompletionQueue() = default;
    ~CompletionQueue();
    CompletionQueue(const CompletionQueue&) = delete;
    CompletionQueue& operator=(const CompletionQueue&) = delete;

    // The current engine's queue; null when no engine exists (tools that pump by hand).
    static std::shared_ptr<CompletionQueue> Current();

    void Post(std::function<void()> work);
    // Main thread: runs what was posted before this call. Returns how many ran.
    std::size_t Drain();
    std::size_t PendingCount() const;
    // An event descriptor to poll for reading (-1 when none can be made).
    int WakeDescriptor();

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> posted; // guarded by mutex
    int wake = -1;                             // guarded by mutex
    std::vector<std::function<void()>> running;
};

// A post that is not repeated while one is waiting: the worker's "there is news"
// reaches the main thread once per drain however often it is raised. Raise from any
// thread; the work runs on the main thread with the post already lowered, so news
// raised during the work is posted again. A post waiting in a queue whose engine is
// gone does not count: the next raise posts to the queue given.
class CoalescedPost {
public:
    void Raise(const std::shared_ptr<CompletionQueue>& queue, std::function<void()> work);
    bool IsRaised() const;

private:
    struct Pending {
        std::mutex mutex;
        std::weak_ptr<CompletionQueue> on; // guarded by mutex
    };
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
};
