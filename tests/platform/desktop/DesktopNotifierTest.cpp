// Notifications against stand-in services on a private session bus: the daemon's
// Notify is called with our name, the summary and the body; without the daemon the
// portal's AddNotification serves; with neither, nothing is shown and one warning
// line says so for each notification.
#include "platform/desktop/DesktopNotifier.h"
#include "Deadline.h"
#include "PrivateSessionBus.h"
#include "StandInBusService.h"
#include "platform/core/LogCapture.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Service {
    const char* busName;
    const char* objectPath;
    const char* introspection;
};

// Answer reads the first five arguments by position, so their order and types here must stay in
// step with the indexes and format strings there.
const Service kDaemon = {"org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>
  <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="as" direction="in"/><arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
  <arg type="u" direction="out"/></method></interface></node>)"};

const Service kPortal = {"org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                         R"(<node><interface name="org.freedesktop.portal.Notification">
  <method name="AddNotification"><arg type="s" direction="in"/><arg type="a{sv}" direction="in"/></method>
  </interface></node>)"};

// One notification service on the private bus, keeping what it was asked.
class StandInNotifications {
public:
    // The callback holds this, so the object must stay where it is while the service can still
    // call it.
    explicit StandInNotifications(Service kind)
        : service(kind.busName, kind.objectPath, kind.introspection,
                  [this](const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
                      Answer(method, parameters, invocation);
                  }) {}

    struct Asked {
        std::string application, summary, body;
    };
    // Hands out a copy made under the lock, because Answer fills the list on the service's thread
    // while the test reads on its own.
    std::vector<Asked> Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    bool Owned() const { return service.owned; }

private:
    // Records one call and replies to it. Both kinds of service share this handler, so the method
    // name decides how the parameters are unpacked.
    void Answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        std::lock_guard<std::mutex> lock(mutex);
        if (method == "Notify") {
            const gchar *application = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
            guint32 replaces = 0;
            // The "&s" format borrows the string from parameters instead of copying it, so nothing
            // is freed here; the copies are made when Asked is filled.
            g_variant_get_child(parameters, 0, "&s", &application);
            g_variant_get_child(parameters, 1, "u", &replaces);
            g_variant_get_child(parameters, 2, "&s", &icon);
            g_variant_get_child(parameters, 3, "&s", &summary);
            g_variant_get_child(parameters, 4, "&s", &body);
            received.push_back({application, summary, body});
            // The reply must match the declared "u" result. The list's size after the push serves
            // as the id, so the first notification gets 1 and the second 2.
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(u)", static_cast<guint32>(received.size())));
            return;
        }
        // Only the portal's AddNotification gets this far, as it is the one other method the two
        // introspection texts declare.
        const gchar* id = nullptr;
        GVariant* notification = nullptr;
        g_variant_get(parameters, "(&s@a{sv})", &id, &notification);
        // A key missing from the dictionary leaves its variable untouched, so the empty defaults
        // keep the strings below from being built from null.
        const gchar *title = "", *body = "";
        g_variant_lookup(notification, "title", "&s", &title);
        g_variant_lookup(notification, "body", "&s", &body);
        // The portal call has no argument for an application name, hence the empty first field
        // that the portal's case expects. Title and body point into notification, so they are
        // copied before its reference is released.
        received.push_back({"", title, body});
        g_variant_unref(notification);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    std::mutex mutex;
    std::vector<Asked> received;
    // Last: its thread ends before what it answers from goes.
    StandInBusService service;
};

// Send returns before the outcome is known, so the tests wait here before they read Via or Error.
bool Done(const std::shared_ptr<const DesktopNotifier::Sending>& sending) {
    return WaitWithDeadline([&] { return sending->IsDone(); }, "the notification's answer", Nap(10ms), 7s,
                            AtDeadline::End);
}

} // namespace

TEST(DesktopNotifier, TheDaemonOrElseThePortalShowsTheNotification) {
    struct Case {
        Service service;
        const char* via;
        const char* application;
    };
    for (const Case& c : {Case{kDaemon, "notifications", "Ovra"}, Case{kPortal, "portal", ""}}) {
        SCOPED_TRACE(c.service.busName);
        PrivateBus bus;
        if (!bus.Up()) GTEST_SKIP() << "dbus-daemon is not installed";
        StandInNotifications service(c.service);
        ASSERT_TRUE(service.Owned());
        DesktopNotifier notifier;
        // Two sends through one notifier show that it can be used again, and the Cyrillic title
        // that UTF-8 text arrives unchanged.
        for (const char* title : {"Vectra: Logo Design", "Соседи: Монтаж"}) {
            auto sending = notifier.Send(std::string(title) + " is ready to watch offline", "");
            ASSERT_TRUE(Done(sending));
            EXPECT_EQ(sending->Via(), c.via) << sending->Error();
        }
        const auto received = service.Received();
        // An ASSERT, since the lines below index both entries and would read past the end of a
        // shorter list.
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(received[0].application, c.application);
        EXPECT_EQ(received[0].summary, "Vectra: Logo Design is ready to watch offline");
        EXPECT_EQ(received[1].summary, "Соседи: Монтаж is ready to watch offline");
        EXPECT_EQ(received[0].body, "");
    }
}

TEST(DesktopNotifier, WithoutANotificationServiceNothingIsShownAndOneLineSaysSoEachTime) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon is not installed";
    LogCapture log;
    DesktopNotifier notifier;
    // The counter doubles as the expected number of warnings so far: 1 after the first send, 2
    // after the second.
    for (int i = 1; i <= 2; ++i) {
        auto sending = notifier.Send("Course is ready to watch offline", "");
        ASSERT_TRUE(Done(sending));
        EXPECT_EQ(sending->Via(), "");
        EXPECT_NE(sending->Error().find("no notification service"), std::string::npos) << sending->Error();
        EXPECT_EQ(log.Count(LogLevel::Warning, "Notifications: not shown"), i);
    }
}

TEST(DesktopNotifier, WithoutASessionBusNothingIsShownAndOneLineSaysSo) {
    // The text is copied because setenv may invalidate the pointer getenv returned. The pointer
    // itself is later only tested for null, to tell an unset variable from one that was set.
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = old ? old : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ovra-test-bus", 1);
    LogCapture log;
    DesktopNotifier notifier;
    auto sending = notifier.Send("Course is ready to watch offline", "");
    // The environment is put back before the first ASSERT, which would leave the test on failure
    // and let the false address reach later tests in this process. A variable that was unset is
    // removed again, not set to empty text.
    if (old)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(Done(sending));
    EXPECT_EQ(sending->Via(), "");
    EXPECT_EQ(log.Count(LogLevel::Warning, "Notifications: not shown: no session bus"), 1);
}
