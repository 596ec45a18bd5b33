// The frame loop. One frame, in order:
//   1. input poll (backend), then the Input hooks (e.g. the HTTP client's hand-over)
//   2. creation steps of new components, then their first-activation steps
//   3. per-frame steps
//   4. frame tasks waiting for the next frame, seconds, a condition, another task
//   5. late per-frame steps
//   6. rendering: cameras, each followed by the camera-rendered steps
//   7. GUI pass
//   8. frame tasks waiting for the end of the frame, then the EndOfFrame hooks
//   9. destruction of what was marked for it
// Quit ends the loop after the frame that asked; the quit steps of every component
// then run, then every object is destroyed.
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/FrameBackend.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"

#include <functional>
#include <memory>
#include <vector>

enum class FrameHook { Input, EndOfFrame };

class Engine {
public:
    explicit Engine(std::unique_ptr<Clock> clock);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* Current();

    Scene& GetScene() { return scene; }
    Scheduler& GetScheduler() { return scheduler; }
    Clock& GetClock() { return *clock; }
    void SetBackend(FrameBackend* value) { backend = value; }
    FrameBackend* Backend() const { return backend; }
    void AddHook(FrameHook when, std::function<void()> hook);

    void RunFrame();
    // Runs frames until Quit, then the quit steps. Returns the exit code.
    int Run();
    void Quit(int exitCode = 0);
    bool QuitRequested() const { return quitRequested; }
    // Ends the loop once this much unscaled frame time has passed (0 or less: never),
    // so a time scale of 0 (a paused game) does not keep the program from quitting.
    void QuitAfter(double seconds) { quitAfter = seconds; }
    // The quit steps and the destruction of the scene; Run calls it, tests may too.
    void Shutdown();

private:
    std::unique_ptr<Clock> clock;
    Scheduler scheduler;
    Scene scene;
    FrameBackend* backend = nullptr;
    std::vector<std::function<void()>> inputHooks, endOfFrameHooks;
    bool quitRequested = false;
    bool shutDown = false;
    int exitCode = 0;
    double quitAfter = 0;
    Engine* previous = nullptr;
};
