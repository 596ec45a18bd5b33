// The frame loop. One frame, in order:
//   1. input poll (backend), the completion queue (what worker threads handed over:
//      HTTP progress and results, image writes, ...), then the Input hooks
//   2. creation steps of new components, then their first-activation steps
//   3. per-frame steps
//   4. frame tasks waiting for the next frame, seconds, a condition, another task
//   5. late per-frame steps
//   6. rendering: cameras, each followed by the camera-rendered steps
//   7. GUI pass
//   8. frame tasks waiting for the end of the frame, then the EndOfFrame hooks
//   9. destruction of what was marked for it
// Frame pacing: every frame runs all of the above on time, at the clock's rate; the
// backend decides whether the picture is drawn and presented. With a window, frames
// are drawn while something moves (an animation, a theme's camera, a playing video,
// a fade, a scroll, pointer or key input, a progress bar: anything that changes what
// the cameras or the widgets show); a frame that would look like the last one drawn
// is not drawn (the loop then sleeps to the next frame's time); a minimized or hidden
// window draws nothing; an unfocused window whose 3D background moves draws at most
// 30 frames a second unless a video plays. A screenshot or Backend()->RequestFrame()
// has its frame drawn. Headless frames are paced as before and draw nothing.
// Resting: on a real-time clock, while the backend allows it (a window where nothing
// has moved for a while, or that nobody can see), the loop sleeps past its next frame
// until input comes, a worker posts to the completion queue, the next timed wait is a
// frame away, or the quit time; the frame that ends a rest runs no completions (they
// run in the next one) and its backend reads no input, so what they start begins in
// a frame with an ordinary delta.
// Quit ends the loop after the frame that asked; the quit steps of every component
// then run, then every object is destroyed.
// Engine::Current() is the engine whose frame runs, else the newest engine alive:
// an engine made while another exists becomes current, and destroying one that is
// not current leaves the current one as it was.
// The engine owns the registry of platform services (ServiceRegistry) and the
// completion queue; both are reached through Current().
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/CompletionQueue.h"
#include "platform/core/FrameBackend.h"
#include "platform/core/FrameCosts.h"
#include "platform/core/Scene.h"
#include "platform/core/Scheduler.h"
#include "platform/core/ServiceRegistry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class FrameHook { Input, EndOfFrame };
using HookId = std::uint64_t;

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
    ServiceRegistry& Services() { return services; }
    const std::shared_ptr<CompletionQueue>& Completions() const { return completions; }
    // Runs the hook at that point of every frame until RemoveHook; ids are never 0.
    HookId AddHook(FrameHook when, std::function<void()> hook);
    // Removing an unknown id (or one removed before) does nothing.
    void RemoveHook(HookId id);

    void RunFrame();
    // Runs frames until Quit, then the quit steps. Returns the exit code.
    int Run();
    void Quit(int exitCode = 0);
    bool QuitRequested() const { return quitRequested; }
    // The code Quit was given (0 before it).
    int ExitCode() const { return exitCode; }
    // Ends the loop once this much unscaled frame time has passed (0 or less: never),
    // so a time scale of 0 (a paused game) does not keep the program from quitting.
    void QuitAfter(double seconds) { quitAfter = seconds; }
    // The quit steps and the destruction of the scene; Run calls it, tests may too.
    void Shutdown();

private:
    struct Hook {
        HookId id;
        FrameHook when;
        std::function<void()> run;
    };
    void RunHooks(FrameHook when);
    bool RestWhileIdle();

    std::unique_ptr<Clock> clock;
    // What this engine's frames cost, kept while OVRA_FRAME_COSTS asks for it.
    FrameCosts costs;
    // Services go last: a service's uninstall may still reach the scene.
    ServiceRegistry services;
    std::shared_ptr<CompletionQueue> completions = std::make_shared<CompletionQueue>();
    Scheduler scheduler;
    Scene scene;
    FrameBackend* backend = nullptr;
    std::vector<Hook> hooks;
    HookId lastHookId = 0;
    bool quitRequested = false;
    bool shutDown = false;
    int exitCode = 0;
    double quitAfter = 0;
};
