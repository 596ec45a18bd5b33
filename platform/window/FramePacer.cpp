#include "platform/window/FramePacer.h"

bool FramePacer::ShouldDraw(const Frame& frame) {
    if (!Draws(frame)) {
        ++skipped;
        ++quiet;
        return false;
    }
    anyDrawn = true;
    lastFingerprint = frame.fingerprint;
    lastDrawTime = frame.time;
    ++drawn;
    quiet = 0;
    return true;
}

bool FramePacer::Draws(const Frame& frame) const {
    if (!visible) return false;
    if (frame.asked || !anyDrawn) return true;
    if (frame.fingerprint == lastFingerprint) return false;
    // A little under the interval, so a 60 Hz loop draws every second frame rather
    // than every third when the frame times jitter.
    bool behind = !focused || (frame.covered && !frame.widgetsMoved);
    bool throttled = behind && frame.sceneMoved && !frame.videoPlaying;
    return !throttled || frame.time - lastDrawTime >= kUnfocusedInterval * 0.9;
}
