#include "platform/core/Engine.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace {
Engine* current = nullptr;
}

Engine::Engine(std::unique_ptr<Clock> clock) : clock(std::move(clock)) {
    previous = current;
    current = this;
    scheduler.MakeCurrent();
    Time::Reset();
}

Engine::~Engine() {
    scheduler.MakeCurrent();
    if (!shutDown) scene.SetRunning(false);
    current = previous;
}

Engine* Engine::Current() { return current; }

void Engine::AddHook(FrameHook when, std::function<void()> hook) {
    (when == FrameHook::Input ? inputHooks : endOfFrameHooks).push_back(std::move(hook));
}

void Engine::RunFrame() {
    scheduler.MakeCurrent();
    Time::BeginFrame(Time::FrameCount() < 0 ? 0 : clock->WaitForNextFrame());
    scheduler.SetFrame(Time::FrameCount(), Time::FrameTime());
    scene.SetRunning(true);

    if (backend && !backend->PollInput()) Quit();
    for (auto& hook : inputHooks) hook();
    scene.RunStartSteps();
    scene.RunUpdateSteps();
    scheduler.RunFrameWaits();
    scene.RunLateUpdateSteps();
    if (backend) backend->Render(scene);
    if (backend) backend->BeginGui();
    scene.RunGuiSteps();
    if (backend) backend->EndGui();
    scheduler.RunEndOfFrameWaits();
    for (auto& hook : endOfFrameHooks) hook();
    scene.RunDestruction();
    if (backend) backend->EndFrame();

    if (quitAfter > 0 && Time::UnscaledTime() >= quitAfter) Quit();
}

int Engine::Run() {
    while (!quitRequested) RunFrame();
    Shutdown();
    return exitCode;
}

void Engine::Quit(int code) {
    if (!quitRequested) exitCode = code;
    quitRequested = true;
}

void Engine::Shutdown() {
    if (shutDown) return;
    shutDown = true;
    scheduler.MakeCurrent();
    scene.RunQuit();
    scene.SetRunning(false);
}
