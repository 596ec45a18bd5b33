// What a backend (headless or window) does in its parts of the frame. The loop
// calls these in frame order; every one may be left empty.
#pragma once

class Scene;

class FrameBackend {
public:
    virtual ~FrameBackend() = default;
    // Input poll, first in the frame. Returning false asks the program to quit
    // (the window was closed).
    virtual bool PollInput() { return true; }
    // Renders the cameras and, after each, runs the scene's camera-rendered steps.
    virtual void Render(Scene& scene) { (void)scene; }
    // Brackets the scene's GUI steps (the immediate GUI draws between them).
    virtual void BeginGui() {}
    virtual void EndGui() {}
    // After the end-of-frame waits: present the frame.
    virtual void EndFrame() {}
    // Asks that the next frame be drawn and presented even if nothing in it changed
    // (a backend that skips unchanged frames; the others draw every frame anyway).
    virtual void RequestFrame() {}
    // Whether the program's window has the keyboard focus (the user is looking at
    // it); false without a window.
    virtual bool HasInputFocus() const { return false; }
};
