// Keeps the screen awake while asked to: org.freedesktop.ScreenSaver's Inhibit, with
// its cookie given back through UnInhibit when no longer asked and when the
// inhibitor goes. Calls are asynchronous on the bus thread, in the order asked, so
// a quick play-pause-play ends inhibited exactly once. Without a screensaver service
// on the bus the first call fails with one log line and the rest do nothing.
#pragma once

#include "platform/desktop/SessionBus.h"

#include <memory>
#include <string>

class ScreenSaverInhibitor {
public:
    explicit ScreenSaverInhibitor(SessionBus& bus, std::string reason = "Playing a lesson");
    ~ScreenSaverInhibitor();
    ScreenSaverInhibitor(const ScreenSaverInhibitor&) = delete;
    ScreenSaverInhibitor& operator=(const ScreenSaverInhibitor&) = delete;

    // Main thread: whether the screen must stay awake now. Cheap when unchanged.
    void SetInhibited(bool inhibited);
    bool IsInhibited() const { return wanted; }

private:
    struct State;
    SessionBus& bus;
    std::shared_ptr<State> state;
    bool wanted = false;
};
