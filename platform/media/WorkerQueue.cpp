/*
 * Runs queued jobs one after another on a single thread, each with the mutex released, so a
 * running job may itself call Queue.
 */
#include "platform/media/WorkerQueue.h"
#include "platform/core/JoinWatch.h"

#include <utility>

// The thread may enter Run before this constructor returns; that works because worker is declared
// last, after the mutex, condition and deque it uses.
WorkerQueue::WorkerQueue() : worker([this] { Run(); }) {}

WorkerQueue::~WorkerQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (worker.joinable()) {
        JoinWatch watch("the picture worker");
        worker.join();
    }
}

void WorkerQueue::Queue(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

// Stopping waits for the queue to empty.
bool WorkerQueue::Next(std::function<void()>& job) {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [this] { return stopping || !jobs.empty(); });
    if (jobs.empty()) return false;
    job = std::move(jobs.front());
    jobs.pop_front();
    return true;
}

void WorkerQueue::Run() {
    std::function<void()> job;
    while (Next(job)) {
        job();
        job = nullptr; // what the job held goes on the worker, before the next wait
    }
}
