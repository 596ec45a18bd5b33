// A stand-in service for tests on a private session bus (PrivateSessionBus.h): one
// object at a path, from its introspection XML, under a bus name, served by a thread
// of its own with its own GLib context. Method calls reach the handler on that thread;
// the handler answers the invocation. `owned` says the bus granted the name.
#pragma once

#include <gio/gio.h>

#include "Deadline.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

// Serves one D-Bus object from a worker thread that lives as long as the instance. The constructor
// starts the thread and waits for the bus name; the thread connects, registers the object, asks
// for the name and then runs its own context until the destructor stops and joins it. The session
// bus address is looked up when the thread starts, so a private bus must be up before
// construction. The handler runs on the worker, so state it shares with the test needs a lock.
class StandInBusService {
public:
    using Handler = std::function<void(const std::string& method, GVariant* parameters, GDBusMethodInvocation*)>;

    StandInBusService(std::string busName, std::string objectPath, std::string introspection, Handler handler)
        : busName(std::move(busName)), objectPath(std::move(objectPath)), introspection(std::move(introspection)),
          handler(std::move(handler)) {
        // Started in the body, when every member is initialised, because Serve uses the strings
        // and the context at once.
        worker = std::thread([this] { Serve(); });
        // If three seconds pass without the name, construction still completes and `owned` stays
        // false for the test to check.
        WaitWithDeadline([this] { return owned.load(); }, "the stand-in's bus name", Nap(std::chrono::milliseconds(10)),
                         std::chrono::seconds(3), AtDeadline::End);
    }
    ~StandInBusService() {
        // The flag is set before the wakeup: in the other order the worker could use up the
        // wakeup, see `stop` still false and block again.
        stop = true;
        g_main_context_wakeup(context);
        worker.join();
        g_main_context_unref(context);
    }
    StandInBusService(const StandInBusService&) = delete;
    StandInBusService& operator=(const StandInBusService&) = delete;

    std::atomic<bool> owned{false};

private:
    void Serve() {
        // GDBus delivers method calls and name callbacks to the context that is the thread's
        // default when they are registered, so this precedes the registrations.
        g_main_context_push_thread_default(context);
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(introspection.c_str(), nullptr);
        static const GDBusInterfaceVTable kVtable = {&StandInBusService::OnCall, nullptr, nullptr, {}};
        // Only the first interface of the XML is exported. It is registered before the name is
        // requested, so a client that sees the name finds the object there.
        const guint object = g_dbus_connection_register_object(bus, objectPath.c_str(), info->interfaces[0], &kVtable,
                                                               this, nullptr, nullptr);
        const guint name = g_bus_own_name_on_connection(bus, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                        &StandInBusService::OnOwned, nullptr, this, nullptr);
        while (!stop) g_main_context_iteration(context, TRUE);
        g_bus_unown_name(name);
        g_dbus_connection_unregister_object(bus, object);
        g_dbus_node_info_unref(info);
        g_dbus_connection_close_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        g_main_context_pop_thread_default(context);
    }

    static void OnOwned(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<StandInBusService*>(self)->owned = true;
    }

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        static_cast<StandInBusService*>(self)->handler(method, parameters, invocation);
    }

    std::string busName, objectPath, introspection;
    Handler handler;
    // Created with the instance rather than in Serve, so the destructor can wake it however far
    // the worker has got.
    GMainContext* context = g_main_context_new();
    std::atomic<bool> stop{false};
    std::thread worker;
};
