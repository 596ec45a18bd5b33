// When the window backend draws a frame. The frame loop runs every frame on time
// (steps, tasks, timers, HTTP hand-over); this only says whether the picture is drawn
// and presented. Rules, in order:
//   - a window that is minimized or hidden draws nothing (a screenshot still draws);
//   - a frame asked for (a screenshot, a test, input, a window event: shown,
//     exposed, resized, focus) is drawn;
//   - a frame whose fingerprint equals the last drawn one is not drawn;
//   - while the window is unfocused, or while the widgets cover most of it and hold
//     still, a moving 3D background with no video playing in the foreground is drawn
//     at most every kUnfocusedInterval (the last picture stays between);
//   - anything else that changed is drawn.
// A skipped change is never lost: the next frame compares with the last frame drawn.
#pragma once

#include <cstdint>

class FramePacer {
public:
    struct Frame {
        double time = 0;               // unscaled seconds since the start
        std::uint64_t fingerprint = 0; // of everything the picture shows
        bool sceneMoved = false;       // the 3D part changed since the last drawn frame
        bool videoPlaying = false;     // a video player is presenting pictures on the screen
        bool asked = false;            // input, window events, screenshots, requests
        bool widgetsMoved = false;     // the widgets changed since the last drawn frame
        bool covered = false;          // the widgets cover most of the window
    };

    static constexpr double kUnfocusedInterval = 1.0 / 30;

    // Decides for this frame; a frame decided to be drawn becomes the last drawn one.
    bool ShouldDraw(const Frame& frame);

    void SetVisible(bool value) { visible = value; }
    void SetFocused(bool value) { focused = value; }
    bool Visible() const { return visible; }
    bool Focused() const { return focused; }
    std::uint64_t FramesDrawn() const { return drawn; }
    std::uint64_t FramesSkipped() const { return skipped; }
    // Frames in a row not drawn, up to this one.
    std::uint64_t QuietFrames() const { return quiet; }

private:
    bool Draws(const Frame& frame) const;

    bool visible = true;
    bool focused = true;
    bool anyDrawn = false;
    std::uint64_t lastFingerprint = 0;
    double lastDrawTime = 0;
    std::uint64_t drawn = 0;
    std::uint64_t skipped = 0;
    std::uint64_t quiet = 0;
};
