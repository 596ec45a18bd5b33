// A connection of our own to the desktop's session bus, served by one worker thread
// that runs its own GLib main context. Everything that touches the connection runs
// there (Post), so method calls and signals of the services built on it arrive on
// that thread; those services hand them to the main thread through the engine's
// completion queue. The connection is private (not GIO's process-wide singleton), so
// a test's private bus and the desktop's never mix. Where no session bus answers,
// Connect returns nothing and says why; callers log that once and live without it.
#pragma once

#include <functional>
#include <memory>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

class SessionBus {
public:
    // Connects to the bus DBUS_SESSION_BUS_ADDRESS names (or the desktop's default).
    static std::unique_ptr<SessionBus> Connect(std::string& error);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Runs `work` on the bus thread, after what was posted before it.
    void Post(std::function<void(GDBusConnection*)> work);
    // Posts `work` and waits until it ran (set-up and shutdown of services).
    void PostAndWait(std::function<void(GDBusConnection*)> work);

    // Where Connect connects: DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus when
    // it is a socket; empty when there is neither (no X11 autolaunch).
    static std::string Address();

    // Our name on the bus (":1.42").
    const std::string& UniqueName() const { return uniqueName; }

private:
    struct Worker;
    SessionBus() = default;

    std::unique_ptr<Worker> worker;
    std::string uniqueName;
};
