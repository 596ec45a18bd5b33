// The result of work done on a worker thread, as the main thread sees it. The worker
// only posts it under the lock; the main thread takes it over the first time it asks
// IsDone after the post (the completion queue's hand-over asks at the next input
// phase), and from then on it stays done with the same result, so what the main
// thread reads changes on the main thread only.
#pragma once

#include <mutex>
#include <utility>

template <class Result>
class WorkerResult {
public:
    // Main thread.
    bool IsDone() const {
        if (done) return true;
        std::lock_guard<std::mutex> lock(mutex);
        if (!posted) return false;
        result = std::move(postedResult);
        done = true;
        return true;
    }
    // Main thread, once done (a default value before).
    const Result& Get() const { return result; }
    Result& Get() { return result; }

    // Any thread, once.
    void Post(Result value) {
        std::lock_guard<std::mutex> lock(mutex);
        postedResult = std::move(value);
        posted = true;
    }

private:
    mutable std::mutex mutex;
    bool posted = false;           // guarded by mutex
    mutable Result postedResult{}; // guarded by mutex; moved out by IsDone
    mutable bool done = false;     // main thread only
    mutable Result result{};       // main thread only
};
