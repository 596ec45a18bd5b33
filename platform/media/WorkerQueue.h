// One long-lived worker thread that runs jobs in the order they were queued, for the
// picture encoder and decoder: the main thread queues and goes on. The thread starts
// with the queue; destruction finishes every job already queued, then stops it, so
// work asked for is never dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class WorkerQueue {
public:
    WorkerQueue();
    ~WorkerQueue();
    WorkerQueue(const WorkerQueue&) = delete;
    WorkerQueue& operator=(const WorkerQueue&) = delete;

    // Any thread.
    void Queue(std::function<void()> job);

private:
    bool Next(std::function<void()>& job);
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs; // guarded by mutex
    bool stopping = false;                  // guarded by mutex
    std::thread worker;
};
