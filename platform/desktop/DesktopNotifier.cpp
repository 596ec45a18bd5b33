/*
 * Shows desktop notifications over the session bus without making the caller wait for an answer.
 * Send returns a shared Sending and posts a Delivery, which first asks the notification daemon
 * and, if that call fails, the desktop portal. The reply callbacks record the outcome in the
 * Sending, which the caller can poll. Each callback either passes the Delivery on to the next call
 * or ends it, so it is freed once, after its last use.
 */
#include "platform/desktop/DesktopNotifier.h"

#include "platform/core/Log.h"
#include "platform/desktop/SessionBus.h"

#include <gio/gio.h>

#include <atomic>
#include <string>

namespace {

constexpr int kCallTimeoutMs = 5000;

// One notification on its way, owned by the call that is waiting for its answer.
struct Delivery {
    // Shared with the caller, so the outcome has a place to go even if the caller has dropped its
    // copy.
    std::shared_ptr<DesktopNotifier::Sending> sending;
    std::string summary, body;
    // Kept from the first attempt so that a portal failure can report both causes.
    std::string daemonFailure;
};

// Takes ownership of the error: the text is copied before the error is freed, so callers must not
// use it afterwards.
std::string TakeError(GError* error) {
    std::string text = error ? error->message : "no reply";
    if (error) g_error_free(error);
    return text;
}

// Ends the delivery and frees it; callers must return without touching it again.
void Fail(Delivery* delivery, const std::string& failure) {
    Log::Warning("Notifications: not shown: " + failure);
    delivery->sending->Finish("", failure);
    delete delivery;
}

void OnPortalReply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* delivery = static_cast<Delivery*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        Fail(delivery,
             "no notification service (" + delivery->daemonFailure + "; the portal: " + TakeError(error) + ")");
        return;
    }
    g_variant_unref(reply);
    delivery->sending->Finish("portal", "");
    delete delivery;
}

// AddNotification(id, {title, body}) of the desktop portal.
void AskPortal(GDBusConnection* bus, Delivery* delivery) {
    // Atomic, so concurrent sends still get distinct ids; the first is "ovra-1". A repeated id
    // would make the portal replace the earlier notification.
    static std::atomic<unsigned> sent{0};
    const std::string id = "ovra-" + std::to_string(++sent);
    GVariantBuilder notification;
    g_variant_builder_init(&notification, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&notification, "{sv}", "title", g_variant_new_string(delivery->summary.c_str()));
    g_variant_builder_add(&notification, "{sv}", "body", g_variant_new_string(delivery->body.c_str()));
    g_dbus_connection_call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                           "org.freedesktop.portal.Notification", "AddNotification",
                           g_variant_new("(sa{sv})", id.c_str(), &notification), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &OnPortalReply, delivery);
}

// A failed call, including a timeout, isn't final: the same Delivery goes on to the portal and
// must stay alive until OnPortalReply.
void OnDaemonReply(GObject* source, GAsyncResult* result, gpointer data) {
    auto* delivery = static_cast<Delivery*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        delivery->daemonFailure = TakeError(error);
        AskPortal(G_DBUS_CONNECTION(source), delivery);
        return;
    }
    g_variant_unref(reply);
    delivery->sending->Finish("notifications", "");
    delete delivery;
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, timeout).
void AskDaemon(GDBusConnection* bus, Delivery* delivery) {
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("ovra"));
    // The 0 replaces no earlier notification, the null stands for an empty actions array, and -1
    // leaves the display time to the daemon. With auto-start off, an absent daemon gives an error,
    // which leads to the portal.
    g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", DesktopNotifier::kApplicationName, 0u, "ovra",
                                         delivery->summary.c_str(), delivery->body.c_str(), nullptr, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr,
                           &OnDaemonReply, delivery);
}

} // namespace

bool DesktopNotifier::Sending::IsDone() const {
    std::lock_guard lock(mutex);
    return done;
}

std::string DesktopNotifier::Sending::Via() const {
    std::lock_guard lock(mutex);
    return via;
}

std::string DesktopNotifier::Sending::Error() const {
    std::lock_guard lock(mutex);
    return error;
}

// Sets all three fields under one lock, so a reader that has seen IsDone return true then gets the
// final Via and Error. An empty `how` marks a failure.
void DesktopNotifier::Sending::Finish(std::string how, std::string why) {
    std::lock_guard lock(mutex);
    via = std::move(how);
    error = std::move(why);
    done = true;
}

DesktopNotifier::DesktopNotifier() = default;
DesktopNotifier::~DesktopNotifier() = default;

std::shared_ptr<const DesktopNotifier::Sending> DesktopNotifier::Send(const std::string& summary,
                                                                      const std::string& body) {
    auto sending = std::make_shared<Sending>();
    // Connects on first use and keeps the connection; after a failure `bus` stays null, so the
    // next Send tries again.
    if (!bus) {
        std::string error;
        bus = SessionBus::Connect(error);
        if (!bus) {
            Log::Warning("Notifications: not shown: no session bus (" + error + ")");
            // Finished before it is returned, so the caller gets the failure through the same
            // object as a later one.
            sending->Finish("", "no session bus: " + error);
            return sending;
        }
    }
    // A raw pointer, because it must pass through the C callbacks' user data; the reply handlers
    // delete it.
    auto* delivery = new Delivery{sending, summary, body, {}};
    bus->Post([delivery](GDBusConnection* connection) { AskDaemon(connection, delivery); });
    return sending;
}
