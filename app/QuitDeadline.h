// A bound on the quit: once the frames have stopped, the quit steps and the joins
// of the workers get this long. A worker stuck in I/O (a read from a FIFO or a
// hung network folder that no timeout reaches) is then left behind: the log says
// which workers were still awaited and the program ends with its exit code, as the
// kernel ends the stuck thread with it. What must not be lost is saved before the
// deadline is armed (the preferences), and the state store commits as it goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QuitDeadline {
public:
    static constexpr std::chrono::milliseconds kDefaultBound{2000};

    explicit QuitDeadline(std::chrono::milliseconds bound = kDefaultBound) : bound(bound) {}
    // Disarms: an end reached in time ends as usual.
    ~QuitDeadline();
    QuitDeadline(const QuitDeadline&) = delete;
    QuitDeadline& operator=(const QuitDeadline&) = delete;

    // Starts the clock (once; later calls change nothing); `exitCode` is the code the
    // program ends with when the deadline passes.
    void Arm(int exitCode);

private:
    void Watch(int exitCode);

    const std::chrono::milliseconds bound;
    std::mutex mutex;
    std::condition_variable ended;
    bool disarmed = false; // guarded by mutex
    std::thread watcher;
};
