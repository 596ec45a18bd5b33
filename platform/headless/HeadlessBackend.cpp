#include "platform/headless/HeadlessBackend.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/gui/Gui.h"
#include "platform/input/InputFeed.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderDevice.h"
#include "platform/render/Screen.h"
#include "platform/render/ScreenCapture.h"

HeadlessBackend::HeadlessBackend(Engine& engine, int width, int height) : engine(engine), display(width, height) {
    displayHandle = engine.Services().InstallUnowned<::Display>(&display);
    Feed().Reset();
    engine.SetBackend(this);
}

HeadlessBackend::~HeadlessBackend() {
    if (engine.Backend() == this) engine.SetBackend(nullptr);
}

InputFeed& HeadlessBackend::Feed() const { return engine.Services().Kept<InputFeed>(); }

bool HeadlessBackend::PollInput() {
    InputFeed& feed = Feed();
    for (const auto& key : releaseNextFrame) feed.KeyUp(key);
    feed.NewFrame();
    // Keys tapped before this poll are down in this frame and go up in the next.
    releaseNextFrame.swap(tappedSincePoll);
    tappedSincePoll.clear();
    return true;
}

// Nothing is drawn; each camera still "renders" so that the steps that follow a
// camera's rendering run in the same order as with a window.
void HeadlessBackend::Render(Scene& scene) {
    for (Camera* camera : Camera::AllCameras(scene)) scene.RunCameraRendered(*camera);
}

void HeadlessBackend::BeginGui() {
    guiHandle = engine.Services().InstallUnowned<ImmediateGui>(&recorder);
    recorder.BeginPass();
}

void HeadlessBackend::EndGui() {
    recorder.EndPass();
    guiHandle.Reset();
}

// Requests that came in after availability was checked are refused here.
void HeadlessBackend::EndFrame() {
    for (auto& request : ScreenCapture::TakePending()) {
        request->done = true;
        request->error = "no window to capture";
        Log::Info("Screen capture skipped (no window): " + request->path);
    }
}

void HeadlessBackend::MoveMouse(float x, float y) { Feed().MouseMove({x, y}); }
void HeadlessBackend::PressMouse(int button) { Feed().MouseButtonDown(button); }
void HeadlessBackend::ReleaseMouse(int button) { Feed().MouseButtonUp(button); }

void HeadlessBackend::TapKey(const std::string& keyName) {
    Feed().KeyDown(keyName);
    tappedSincePoll.push_back(keyName);
}
