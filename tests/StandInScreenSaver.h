// A stand-in org.freedesktop.ScreenSaver for tests on a private session bus
// (PrivateSessionBus.h): it hands out cookies to Inhibit, takes them back with
// UnInhibit, and keeps count of both and of which cookies are held.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace standin {
inline constexpr const char* kScreenSaverIntrospection = R"(<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="u" direction="out"/></method>
  <method name="UnInhibit"><arg type="u" direction="in"/></method></interface></node>)";

// Hands out cookies and keeps which are held.
class StandInScreenSaver {
public:
    StandInScreenSaver() {
        worker = std::thread([this] { Serve(); });
        for (int i = 0; i < 300 && !owned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~StandInScreenSaver() {
        stop = true;
        g_main_context_wakeup(context);
        worker.join();
        g_main_context_unref(context);
    }

    std::atomic<bool> owned{false};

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
    void Serve() {
        g_main_context_push_thread_default(context);
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kScreenSaverIntrospection, nullptr);
        static const GDBusInterfaceVTable vtable = {&StandInScreenSaver::OnCall, nullptr, nullptr, {}};
        const guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/ScreenSaver", info->interfaces[0],
                                                               &vtable, this, nullptr, nullptr);
        const guint name = g_bus_own_name_on_connection(bus, "org.freedesktop.ScreenSaver", G_BUS_NAME_OWNER_FLAGS_NONE,
                                                        &StandInScreenSaver::OnOwned, nullptr, this, nullptr);
        while (!stop) g_main_context_iteration(context, TRUE);
        g_bus_unown_name(name);
        g_dbus_connection_unregister_object(bus, object);
        g_dbus_node_info_unref(info);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        g_main_context_pop_thread_default(context);
    }

    static void OnOwned(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<StandInScreenSaver*>(self)->owned = true;
    }

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<StandInScreenSaver*>(data);
        std::lock_guard<std::mutex> lock(self->mutex);
        if (std::string(method) == "Inhibit") {
            const gchar* application = nullptr;
            const gchar* reason = nullptr;
            g_variant_get(parameters, "(&s&s)", &application, &reason);
            self->application = application;
            const guint32 cookie = ++self->lastCookie;
            self->held.insert(cookie);
            ++self->inhibits;
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", cookie));
            return;
        }
        guint32 cookie = 0;
        g_variant_get(parameters, "(u)", &cookie);
        ++self->releases;
        self->held.erase(cookie);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    GMainContext* context = g_main_context_new();
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex mutex;
    std::set<guint32> held;
    guint32 lastCookie = 0;
    int inhibits = 0;
    int releases = 0;
    std::string application;
};

} // namespace standin

using standin::StandInScreenSaver;
