// Test helper: holds the shared image encoder's worker before each write until the
// gate is released or ends, so a test sees what the main thread does meanwhile.
#pragma once

#include "platform/media/ImageEncoder.h"

#include <condition_variable>
#include <mutex>
#include <string>

// Its state outlives every gate: the worker may still be leaving Hold when one ends.
class WorkerGate {
public:
    WorkerGate() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            held = 0;
            open = false;
        }
        ImageEncoder::beforeWrite = &Hold;
    }
    ~WorkerGate() {
        ImageEncoder::beforeWrite = nullptr;
        Release();
    }
    static void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    static bool Reached() { return Held() > 0; }
    // How many writes have come to the gate.
    static int Held() {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }

private:
    static void Hold(const std::string&) {
        std::unique_lock<std::mutex> lock(mutex);
        ++held;
        changed.wait(lock, [] { return open; });
    }
    static inline std::mutex mutex;
    static inline std::condition_variable changed;
    static inline int held = 0;
    static inline bool open = true;
};
