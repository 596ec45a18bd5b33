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
    // The longest the loop may sleep before its next frame, in seconds: 0 (the default)
    // while anything moves, plays, waits to be drawn or is being typed into.
    virtual double RestAllowance() { return 0; }
    // Sleeps for at most `seconds`, waking at once for input or when `wake` (a
    // descriptor, -1 for none) becomes readable. Returns whether it slept: false when
    // something was already waiting. After a rest the next input poll reads no new
    // events: that frame takes up the time slept, and the input waits for the frame
    // after it, whose delta is an ordinary one (an animation the input starts begins
    // smoothly instead of jumping by the time slept).
    virtual bool Rest(double seconds, int wake) {
        (void)seconds;
        (void)wake;
        return false;
    }
};
