#include "platform/core/Engine.h"

#include "platform/core/FrameCosts.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"

#include <algorithm>

namespace {
// Every engine alive, oldest first, and the one whose frame runs (or the newest).
std::vector<Engine*>& LiveEngines() {
    static std::vector<Engine*> live;
    return live;
}
Engine* current = nullptr;

// Makes an engine current for the length of a call and puts the previous one back,
// so a frame of one engine run inside another's leaves the outer one current.
class CurrentScope {
public:
    explicit CurrentScope(Engine* engine) : previous(current) { current = engine; }
    ~CurrentScope() {
        auto& live = LiveEngines();
        // The previous engine may have been destroyed during the call, so it is put back only if
        // still listed. With none before, this engine stays current.
        current = std::find(live.begin(), live.end(), previous) != live.end() ? previous : current;
        if (current) current->GetScheduler().MakeCurrent();
    }
    CurrentScope(const CurrentScope&) = delete;
    CurrentScope& operator=(const CurrentScope&) = delete;

private:
    Engine* previous;
};
} // namespace

Engine::Engine(std::unique_ptr<Clock> clock) : clock(std::move(clock)) {
    LiveEngines().push_back(this);
    current = this;
    scheduler.MakeCurrent();
    Time::Reset();
}

Engine::~Engine() {
    {
        // Code run while the scene stops still finds this engine as the current one. After
        // Shutdown the scene has already been stopped, so the step is skipped.
        CurrentScope scope(this);
        scheduler.MakeCurrent();
        if (!shutDown) scene.SetRunning(false);
    }
    auto& live = LiveEngines();
    std::erase(live, this);
    // Falls back to the newest engine still alive.
    if (current == this) current = live.empty() ? nullptr : live.back();
    if (current) current->scheduler.MakeCurrent();
}

Engine* Engine::Current() { return current; }

HookId Engine::AddHook(FrameHook when, std::function<void()> hook) {
    hooks.push_back({++lastHookId, when, std::move(hook)});
    return lastHookId;
}

void Engine::RemoveHook(HookId id) {
    std::erase_if(hooks, [id](const Hook& hook) { return hook.id == id; });
}

// A hook may add or remove hooks: the run goes over the hooks it started with, and
// skips one removed meanwhile.
void Engine::RunHooks(FrameHook when) {
    if (hooks.empty()) return;
    // Ids are collected instead of iterators, because a hook that adds another can move the whole
    // vector.
    std::vector<HookId> due;
    for (const Hook& hook : hooks)
        if (hook.when == when) due.push_back(hook.id);
    for (HookId id : due) {
        auto found = std::find_if(hooks.begin(), hooks.end(), [id](const Hook& hook) { return hook.id == id; });
        if (found == hooks.end()) continue;
        std::function<void()> run = found->run; // the hook may remove itself
        run();
    }
}

void Engine::RunFrame() {
    CurrentScope scope(this);
    scheduler.MakeCurrent();
    bool measured = FrameCosts::On();
    auto mark = [this, measured](FrameCosts::Part part) {
        if (measured) costs.Mark(part);
    };
    if (measured) costs.BeginFrame();
    bool rested = RestWhileIdle();
    Time::BeginFrame(Time::FrameCount() < 0 ? 0 : clock->WaitForNextFrame());
    mark(FrameCosts::Wait);
    scheduler.SetFrame(Time::FrameCount(), Time::FrameTime());
    scene.SetRunning(true);

    if (backend && !backend->PollInput()) Quit();
    mark(FrameCosts::Input);
    if (!rested) completions->Drain();
    RunHooks(FrameHook::Input);
    mark(FrameCosts::Completions);
    scene.RunStartSteps();
    mark(FrameCosts::Creation);
    scene.RunUpdateSteps(measured ? &costs : nullptr);
    mark(FrameCosts::Steps);
    scheduler.RunFrameWaits();
    mark(FrameCosts::Tasks);
    scene.RunLateUpdateSteps(measured ? &costs : nullptr);
    mark(FrameCosts::LateSteps);
    if (backend) backend->Render(scene);
    mark(FrameCosts::Rendering);
    if (backend) backend->BeginGui();
    scene.RunGuiSteps();
    mark(FrameCosts::Gui);
    if (backend) backend->EndGui();
    mark(FrameCosts::Drawing);
    scheduler.RunEndOfFrameWaits();
    RunHooks(FrameHook::EndOfFrame);
    scene.RunDestruction();
    if (backend) backend->EndFrame();
    mark(FrameCosts::EndOfFrame);
    if (measured) costs.EndFrame();

    if (quitAfter > 0 && Time::UnscaledTime() >= quitAfter) Quit();
}

// Timed waits are served by an ordinary frame: the rest ends a frame before the
// first of them is due.
bool Engine::RestWhileIdle() {
    double slot = clock->RealTimeSlot();
    if (!backend || slot <= 0 || Time::FrameCount() < 0) return false;
    double allowed = backend->RestAllowance();
    if (allowed <= slot || completions->PendingCount() > 0) return false;
    double seconds = std::min(allowed, scheduler.SecondsToNextTimedWait(Time::Scale()) - slot);
    if (quitAfter > 0) seconds = std::min(seconds, quitAfter - Time::UnscaledTime());
    if (seconds <= slot) return false;
    return backend->Rest(seconds, completions->WakeDescriptor());
}

int Engine::Run() {
    CurrentScope scope(this);
    while (!quitRequested) RunFrame();
    Shutdown();
    return exitCode;
}

void Engine::Quit(int code) {
    // The first request decides: Quit(2) followed by Quit(0) still exits with 2.
    if (!quitRequested) exitCode = code;
    quitRequested = true;
}

void Engine::Shutdown() {
    if (shutDown) return;
    // Set before the quit steps, so a Shutdown called from one of them returns at once.
    shutDown = true;
    CurrentScope scope(this);
    scheduler.MakeCurrent();
    scene.RunQuit();
    scene.SetRunning(false);
}
