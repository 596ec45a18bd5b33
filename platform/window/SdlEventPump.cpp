/*
 * Tells the frame loop whether a pump is worth its cost by peeking at the X11 socket and Xlib's
 * queue without reading from either. Pumped must follow each pump, since it resets the counters
 * MustPump decides by.
 */
#include "platform/window/SdlEventPump.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>

#include <algorithm>
#include <cmath>

SdlEventPump::SdlEventPump(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        display = info.info.x11.display;
        connection = ConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
}

bool SdlEventPump::MustPump(const Frame& frame) const {
    return connection < 0 || quietPumps < 2 || frame.presentedSincePump || frame.controllersOpen || frame.editingText ||
           skipped >= kMaxSkipped;
}

bool SdlEventPump::ShouldPump(const Frame& frame) {
    // MustPump goes first: it is true for a negative connection, so ConnectionHasInput never runs
    // without a display.
    if (MustPump(frame) || ConnectionHasInput()) return true;
    ++skipped;
    return false;
}

void SdlEventPump::Pumped(int events) {
    skipped = 0;
    quietPumps = events > 0 ? 0 : quietPumps + 1;
}

bool SdlEventPump::ConnectionHasInput() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (QLength(static_cast<Display*>(display)) > 0) return true;
#endif
    pollfd watched{connection, POLLIN, 0};
    return poll(&watched, 1, 0) != 0; // readable, or an error a pump should see
}

bool SdlEventPump::WaitForInput(double seconds, int wake) const {
    if (connection < 0) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (QLength(static_cast<Display*>(display)) > 0) return false;
#endif
    pollfd watched[2] = {{connection, POLLIN, 0}, {wake, POLLIN, 0}};
    nfds_t count = wake >= 0 ? 2 : 1;
    // This look without a timeout separates input already waiting (false) from a finished sleep
    // (true, whether input, wake or the timeout ended it).
    if (poll(watched, count, 0) != 0) return false;
    int milliseconds = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000));
    poll(watched, count, milliseconds);
    return true;
}
