// A stand-in org.freedesktop.ScreenSaver for tests on a private session bus
// (PrivateSessionBus.h): it hands out cookies to Inhibit, takes them back with
// UnInhibit, and keeps count of both and of which cookies are held.
#pragma once

#include "StandInBusService.h"

#include <gio/gio.h>

#include <mutex>
#include <set>
#include <string>

namespace standin {
inline constexpr const char* kScreenSaverIntrospection = R"(<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="u" direction="out"/></method>
  <method name="UnInhibit"><arg type="u" direction="in"/></method></interface></node>)";

// Hands out cookies and keeps which are held.
class StandInScreenSaver {
public:
    bool Owned() const { return service.owned; }

    std::set<guint32> Held() {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
    int Inhibits() {
        std::lock_guard<std::mutex> lock(mutex);
        return inhibits;
    }
    int Releases() {
        std::lock_guard<std::mutex> lock(mutex);
        return releases;
    }
    std::string Application() {
        std::lock_guard<std::mutex> lock(mutex);
        return application;
    }

private:
    void Answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        std::lock_guard<std::mutex> lock(mutex);
        if (method == "Inhibit") {
            const gchar* asking = nullptr;
            const gchar* reason = nullptr;
            g_variant_get(parameters, "(&s&s)", &asking, &reason);
            application = asking;
            const guint32 cookie = ++lastCookie;
            held.insert(cookie);
            ++inhibits;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
            return;
        }
        guint32 cookie = 0;
        g_variant_get(parameters, "(u)", &cookie);
        ++releases;
        held.erase(cookie);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::mutex mutex;
    std::set<guint32> held;
    guint32 lastCookie = 0;
    int inhibits = 0;
    int releases = 0;
    std::string application;
    // Last: its thread ends before what it answers from goes.
    StandInBusService service{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", kScreenSaverIntrospection,
                              [this](const std::string& method, GVariant* parameters,
                                     GDBusMethodInvocation* invocation) { Answer(method, parameters, invocation); }};
};

} // namespace standin

using standin::StandInScreenSaver;
