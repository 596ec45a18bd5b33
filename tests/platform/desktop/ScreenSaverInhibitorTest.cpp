// The screensaver inhibit against a stand-in org.freedesktop.ScreenSaver on a private
// session bus that counts what it is asked: the screen is held awake exactly while
// asked, each cookie is given back once, quick toggles end in the last state asked,
// and without a screensaver service nothing is held and nothing fails.
#include "platform/desktop/ScreenSaverInhibitor.h"
#include "PrivateSessionBus.h"
#include "platform/core/LogCapture.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr const char* kIntrospection = R"(<node><interface name="org.freedesktop.ScreenSaver">
  <method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="u" direction="out"/></method>
  <method name="UnInhibit"><arg type="u" direction="in"/></method></interface></node>)";

// Hands out cookies and keeps which are held.
class StandInScreenSaver {
public:
    StandInScreenSaver() {
        worker = std::thread([this] { Serve(); });
        for (int i = 0; i < 300 && !owned; ++i) std::this_thread::sleep_for(10ms);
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
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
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

// Waits until the bus thread has sent what was asked and the stand-in answered.
template <class Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 300; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

TEST(ScreenSaverInhibitor, HoldsTheScreenAwakeExactlyWhileAsked) {
    PrivateBus privateBus;
    ASSERT_TRUE(privateBus.Up());
    StandInScreenSaver screensaver;
    ASSERT_TRUE(screensaver.owned);
    std::string error;
    auto bus = SessionBus::Connect(error);
    ASSERT_TRUE(bus) << error;
    {
        ScreenSaverInhibitor inhibitor(*bus);
        EXPECT_EQ(screensaver.Inhibits(), 0) << "nothing is held before a lesson plays";
        inhibitor.SetInhibited(true);
        inhibitor.SetInhibited(true); // already held: no second cookie
        ASSERT_TRUE(Eventually([&] { return screensaver.Held().size() == 1; }));
        EXPECT_EQ(screensaver.Application(), "Ovra");
        inhibitor.SetInhibited(false);
        ASSERT_TRUE(Eventually([&] { return screensaver.Held().empty(); }));
        EXPECT_EQ(screensaver.Inhibits(), 1);
        EXPECT_EQ(screensaver.Releases(), 1);

        // Quick toggles (play, pause, play, pause, play) end held, with one cookie.
        for (bool on : {true, false, true, false, true}) inhibitor.SetInhibited(on);
        ASSERT_TRUE(Eventually([&] { return screensaver.Held().size() == 1; }));
        bus->PostAndWait([](GDBusConnection*) {});
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(screensaver.Held().size(), 1u);
        EXPECT_EQ(screensaver.Inhibits() - screensaver.Releases(), 1);
    }
    // Going (the player closed for good, the client quitting) gives the cookie back.
    EXPECT_TRUE(Eventually([&] { return screensaver.Held().empty(); }));
}

TEST(ScreenSaverInhibitor, WithoutAScreensaverServiceNothingIsHeldAndItSaysSoOnce) {
    PrivateBus privateBus;
    ASSERT_TRUE(privateBus.Up());
    std::string error;
    auto bus = SessionBus::Connect(error);
    ASSERT_TRUE(bus) << error;
    LogCapture log;
    {
        ScreenSaverInhibitor inhibitor(*bus);
        for (bool on : {true, false, true, false}) {
            inhibitor.SetInhibited(on);
            bus->PostAndWait([](GDBusConnection*) {});
            Eventually([&] { return log.Contains("Screensaver:"); });
        }
    }
    EXPECT_EQ(log.Count("Screensaver: cannot keep the screen awake"), 1) << log.Joined();
}

TEST(SessionBus, WithNoBusToReachConnectSaysWhy) {
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string keep = saved ? saved : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-test-bus", 1);
    std::string error;
    EXPECT_EQ(SessionBus::Connect(error), nullptr);
    EXPECT_FALSE(error.empty());
    if (saved)
        setenv("DBUS_SESSION_BUS_ADDRESS", keep.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
