// The backend without a window: input comes from the input feed (scripted by tests
// and the script driver), the screen is a HeadlessDisplay of fixed size (1280 x 720
// unless told), rendering runs each camera's camera-rendered steps in camera order
// without drawing, the GUI pass goes through a GuiRecorder, screenshots are refused
// with a log line. Everything else (layout, pointer delivery through the event
// system, animation) is the shared code both backends run.
#pragma once

#include "platform/core/FrameBackend.h"
#include "platform/core/ServiceRegistry.h"
#include "platform/gui/GuiRecorder.h"
#include "platform/render/HeadlessDisplay.h"

#include <string>
#include <vector>

class Engine;

class InputFeed;

class HeadlessBackend : public FrameBackend {
public:
    // Installs itself in the engine, its display as the screen and its recorder as
    // the GUI of the passes. The destructor takes them out again.
    explicit HeadlessBackend(Engine& engine, int width = 1280, int height = 720);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    bool PollInput() override;
    void Render(Scene& scene) override;
    void BeginGui() override;
    void EndGui() override;
    void EndFrame() override;

    HeadlessDisplay& Display() { return display; }
    GuiRecorder& Gui() { return recorder; }

    // Scripted pointer input for the next frame: position in screen pixels (origin
    // bottom-left).
    void MoveMouse(float x, float y);
    void PressMouse(int button = 0);
    void ReleaseMouse(int button = 0);
    // A key press in the next frame and its release in the frame after.
    void TapKey(const std::string& keyName);

private:
    // This engine's input feed (each engine keeps its own).
    InputFeed& Feed() const;

    Engine& engine;
    HeadlessDisplay display;
    GuiRecorder recorder;
    ServiceHandle displayHandle;
    ServiceHandle guiHandle; // during a GUI pass only
    std::vector<std::string> tappedSincePoll;
    std::vector<std::string> releaseNextFrame;
};
