/*
 * Turns a yes/no wish into paired Inhibit and UnInhibit calls on the session bus. The caller's
 * side compares and flips the wish, then posts a job; the jobs and the reply callback share one
 * State, which needs no lock because they all run on the bus thread. The cookie arrives later than
 * the call that asks for it, so a release wanted in between is noted in State and carried out by
 * the reply callback.
 */
#include "platform/desktop/ScreenSaverInhibitor.h"

#include "platform/core/Log.h"

#include <gio/gio.h>

namespace {
constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
constexpr int kCallTimeout = 5000; // milliseconds
} // namespace

// Bus thread only.
struct ScreenSaverInhibitor::State {
    std::string reason;
    bool held = false;    // the screen is to stay awake
    bool pending = false; // an Inhibit's reply is on its way
    guint32 cookie = 0;
    // A flag of its own, so that no cookie value, 0 included, has to mean "none".
    bool cookieKnown = false;
    bool releaseWhenKnown = false; // released while the Inhibit reply was on its way
    bool unavailable = false;      // the bus has no screensaver: say so once, then do nothing
};

ScreenSaverInhibitor::ScreenSaverInhibitor(SessionBus& bus, std::string reason)
    : bus(bus), state(std::make_shared<State>()) {
    state->reason = std::move(reason);
}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    // Posts nothing when the screen is not held. The bus is held by reference and used here, so it
    // must outlive the inhibitor.
    SetInhibited(false);
    // The UnInhibit is sent before the bus closes (it flushes on its way out).
    bus.PostAndWait([](GDBusConnection*) {});
}

namespace {

// Passes no callback: the reply is not looked at, and a failed release goes unnoticed.
void Release(GDBusConnection* connection, guint32 cookie) {
    g_dbus_connection_call(connection, kService, kPath, kService, "UnInhibit", g_variant_new("(u)", cookie), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeout, nullptr, nullptr, nullptr);
}

} // namespace

void ScreenSaverInhibitor::SetInhibited(bool inhibited) {
    if (inhibited == wanted) return;
    wanted = inhibited;
    // The job captures the State and not `this`, so it stays valid after the inhibitor is gone.
    std::shared_ptr<State> shared = state;
    bus.Post([shared, inhibited](GDBusConnection* connection) {
        State& s = *shared;
        if (s.unavailable) return;
        if (!inhibited) {
            if (!s.held) return;
            s.held = false;
            if (s.cookieKnown)
                Release(connection, s.cookie);
            else
                s.releaseWhenKnown = true;
            // A cookie is spent once released; the next hold has to fetch a new one.
            s.cookieKnown = false;
            return;
        }
        if (s.held) return;
        s.held = true;
        // Play, pause, play before the reply: the first sends Inhibit, the pause sets
        // releaseWhenKnown, the second play clears it. One Inhibit goes out and its cookie is
        // kept.
        if (s.pending) {
            // The cookie on its way is kept after all.
            s.releaseWhenKnown = false;
            return;
        }
        s.pending = true;
        // A C callback carries one raw pointer, so a heap copy of the shared_ptr keeps the State
        // alive until the reply; `owner` deletes it there.
        auto* keep = new std::shared_ptr<State>(shared);
        g_dbus_connection_call(
            connection, kService, kPath, kService, "Inhibit", g_variant_new("(ss)", "Ovra", s.reason.c_str()),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeout, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<State>> owner(static_cast<std::shared_ptr<State>*>(data));
                State& s = **owner;
                s.pending = false;
                GError* error = nullptr;
                GVariant* reply = g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), result,
                                                                &error);
                if (!reply) {
                    // Any failure is final, a timeout included: later jobs return at their first
                    // check.
                    s.unavailable = true;
                    s.held = false;
                    Log::Warning(std::string("Screensaver: cannot keep the screen awake while a lesson plays (") +
                                 (error ? error->message : "no answer") + ")");
                    if (error) g_error_free(error);
                    return;
                }
                guint32 cookie = 0;
                g_variant_get(reply, "(u)", &cookie);
                g_variant_unref(reply);
                if (s.releaseWhenKnown) {
                    s.releaseWhenKnown = false;
                    Release(reinterpret_cast<GDBusConnection*>(source), cookie);
                    return;
                }
                s.cookie = cookie;
                s.cookieKnown = true;
            },
            keep);
    });
}
