/*
 * Collects work under a mutex and runs it on the thread that calls Drain. A waiting loop can sleep
 * on the eventfd from WakeDescriptor, which Post signals and Drain resets. CoalescedPost sits on
 * top and keeps at most one of its posts waiting in the queue it was last raised on.
 */
#include "platform/core/CompletionQueue.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <cstdint>
#include <exception>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {
// An eventfd's counter is 8 bytes; a write adds to it, a read takes it to zero.
void Signal(int descriptor) {
    if (descriptor < 0) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(descriptor, &one, sizeof one);
}

void Clear(int descriptor) {
    if (descriptor < 0) return;
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t read = ::read(descriptor, &count, sizeof count);
}
} // namespace

CompletionQueue::~CompletionQueue() {
    if (wake >= 0) close(wake);
}

std::shared_ptr<CompletionQueue> CompletionQueue::Current() {
    Engine* engine = Engine::Current();
    return engine ? engine->Completions() : nullptr;
}

void CompletionQueue::Post(std::function<void()> work) {
    if (!work) return;
    std::lock_guard lock(mutex);
    posted.push_back(std::move(work));
    Signal(wake);
}

std::size_t CompletionQueue::Drain() {
    {
        std::lock_guard lock(mutex);
        // Reset and swap share one lock, so a Post comes wholly before them or leaves a fresh
        // signal. The work runs unlocked and may itself Post; that lands in the next Drain.
        Clear(wake);
        running.swap(posted);
    }
    std::size_t count = running.size();
    for (auto& work : running) {
        try {
            work();
        } catch (const std::exception& error) {
            Log::Error(std::string("Completion queue: a hand-over failed: ") + error.what());
        } catch (...) {
            Log::Error("Completion queue: a hand-over failed");
        }
    }
    running.clear();
    return count;
}

std::size_t CompletionQueue::PendingCount() const {
    std::lock_guard lock(mutex);
    return posted.size();
}

int CompletionQueue::WakeDescriptor() {
    std::lock_guard lock(mutex);
    if (wake < 0) {
        wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // Work posted before the descriptor existed signalled nothing, so it is announced now.
        if (!posted.empty()) Signal(wake);
    }
    return wake;
}

void CoalescedPost::Raise(const std::shared_ptr<CompletionQueue>& queue, std::function<void()> work) {
    if (!queue) return;
    {
        std::lock_guard lock(pending->mutex);
        // Already waiting on this queue: the new work is dropped and the earlier one runs. A
        // destroyed queue no longer matches, so it cannot block a later raise.
        if (pending->on.lock() == queue) return;
        pending->on = queue;
    }
    // The state is shared with the posted work, so a post outliving this object is safe.
    queue->Post([state = pending, work = std::move(work)] {
        {
            // Lowered before the work runs, so a Raise during it posts again instead of being
            // lost.
            std::lock_guard lock(state->mutex);
            state->on.reset();
        }
        work();
    });
}

bool CoalescedPost::IsRaised() const {
    std::lock_guard lock(pending->mutex);
    return !pending->on.expired();
}
