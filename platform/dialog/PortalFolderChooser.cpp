/*
 * Opens the portal's folder dialog and waits for the answer on one worker thread per dialog.
 * Choose makes a FolderChoice, hands it to a PortalDialogRun and returns; the run's thread
 * subscribes to the Response signal, sends OpenFile, then iterates its own main context until the
 * signal arrives or the destructor sets the stop flag. The FolderChoice is the link back to the
 * caller, and it also tells the next Choose which runs can be dropped.
 */
#include "platform/dialog/PortalFolderChooser.h"

#include <gio/gio.h>

#include <atomic>
#include <random>
#include <thread>

namespace {
const char* const kPortalName = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
constexpr int kCallTimeoutMs = 5000;

// The request object the portal will answer on: its path is fixed by our unique
// bus name and a token we choose, so we can listen before we ask.
std::string RequestPath(GDBusConnection* bus, const std::string& token) {
    // With the unique name ":1.42" and the token "ovra7" the path becomes
    // /org/freedesktop/portal/desktop/request/1_42/ovra7. The colon and dots have to go because an
    // object path allows neither.
    std::string sender = g_dbus_connection_get_unique_name(bus);
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// Random for each dialog, so that two open at once listen on different paths. Letters and digits
// alone keep it valid as a path element.
std::string NewToken() {
    std::random_device random;
    return "ovra" + std::to_string(random()) + std::to_string(random());
}

std::string FirstFolder(GVariant* results) {
    GVariant* uris = g_variant_lookup_value(results, "uris", G_VARIANT_TYPE_STRING_ARRAY);
    if (!uris) return "";
    std::string folder;
    gsize count = 0;
    const gchar** list = g_variant_get_strv(uris, &count);
    if (count > 0) {
        if (gchar* path = g_filename_from_uri(list[0], nullptr, nullptr)) {
            folder = path;
            g_free(path);
        }
    }
    // Frees the array alone; its strings belong to `uris`, which therefore has to live until the
    // path is made.
    g_free(list);
    g_variant_unref(uris);
    return folder;
}
} // namespace

// One open dialog: its thread owns a main context, listens for the Response signal
// and hands the answer to the choice.
class PortalDialogRun {
public:
    PortalDialogRun(std::shared_ptr<FolderChoice> choice, std::string title)
        : choice(std::move(choice)), title(std::move(title)) {}
    // The flag is set before the wakeup, so a loop blocked in its iteration returns and sees it.
    // The context is released last, after the thread that uses it has ended. A bus call still
    // under way is not interrupted, so the join waits for it.
    ~PortalDialogRun() {
        stop = true;
        g_main_context_wakeup(context);
        if (worker.joinable()) worker.join();
        g_main_context_unref(context);
    }
    bool Answered() const { return choice->IsDone(); }

    void Start() {
        worker = std::thread([this] { Run(); });
    }

private:
    void Run() {
        // A signal subscription delivers to the context that is the thread's default when it is
        // made, so this has to precede Ask.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            Finish("", std::string("no session bus: ") + error->message);
            g_error_free(error);
        } else {
            Ask(bus);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
    }

    void Ask(GDBusConnection* bus) {
        const std::string token = NewToken();
        const std::string path = RequestPath(bus, token);
        // Subscribed before OpenFile is sent: a Response that comes early is queued in this
        // context and handled by the first iteration below, where a later subscription could miss
        // it.
        const guint subscription = g_dbus_connection_signal_subscribe(
            bus, kPortalName, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &PortalDialogRun::OnResponse, this, nullptr);
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(
            bus, kPortalName, kPortalPath, "org.freedesktop.portal.FileChooser", "OpenFile",
            g_variant_new("(ssa{sv})", "", title.c_str(), &options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
            kCallTimeoutMs, nullptr, &error);
        if (!reply) {
            Finish("", std::string("the desktop portal refused the dialog: ") + error->message);
            g_error_free(error);
        } else {
            g_variant_unref(reply);
            while (!stop && !choice->IsDone()) g_main_context_iteration(context, TRUE);
            // Reached without an answer when the run is destroyed; the choice is finished anyway,
            // so nobody holding it waits forever.
            if (!choice->IsDone()) Finish("", "closed before the dialog answered");
        }
        g_dbus_connection_signal_unsubscribe(bus, subscription);
    }

    static void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer self) {
        auto* run = static_cast<PortalDialogRun*>(self);
        guint32 response = 2;
        GVariant* results = nullptr;
        // The "@" hands out the dictionary itself as a new reference, hence the unref at the end.
        g_variant_get(parameters, "(u@a{sv})", &response, &results);
        // 0: chosen, 1: cancelled by the user, 2: the dialog ended another way.
        run->Finish(response == 0 ? FirstFolder(results) : "", response == 2 ? "the portal's dialog failed" : "");
        if (results) g_variant_unref(results);
    }

    // The first answer wins. Check and call need no lock between them, since every caller runs on
    // the worker thread.
    void Finish(std::string path, std::string error) {
        if (!choice->IsDone()) choice->Finish(std::move(path), std::move(error));
    }

    std::shared_ptr<FolderChoice> choice;
    std::string title;
    GMainContext* const context = g_main_context_new();
    std::atomic<bool> stop{false};
    std::thread worker;
};

PortalFolderChooser::~PortalFolderChooser() = default;

// Asks first whether the portal's name has an owner, then whether the bus could start one. A
// portal that is installed but not yet running fails the first question and passes the second.
// Blocks the caller, up to a second for each question.
bool PortalFolderChooser::Available() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_error_free(error);
        return false;
    }
    bool found = false;
    for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
        const bool owner = std::string(method) == "NameHasOwner";
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            owner ? g_variant_new("(s)", kPortalName) : nullptr, owner ? G_VARIANT_TYPE("(b)") : G_VARIANT_TYPE("(as)"),
            G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
        // A failed or timed-out question counts as a no, and the next one is still asked.
        if (!reply) continue;
        if (owner) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            found = has;
        } else {
            GVariant* names = g_variant_get_child_value(reply, 0);
            gsize count = 0;
            const gchar** list = g_variant_get_strv(names, &count);
            for (gsize i = 0; i < count; ++i)
                if (std::string(list[i]) == kPortalName) found = true;
            g_free(list);
            g_variant_unref(names);
        }
        g_variant_unref(reply);
        if (found) break;
    }
    g_object_unref(bus);
    return found;
}

std::shared_ptr<FolderChoice> PortalFolderChooser::Choose(const std::string& title, const std::string& initialFolder) {
    (void)initialFolder; // the portal offers the user's recent folders itself
    auto choice = std::make_shared<FolderChoice>();
    // Destroying a run joins its thread, which is brief here because an answered run has left its
    // wait. Runs still open stay in the list, so several dialogs can be pending.
    std::erase_if(runs, [](const std::shared_ptr<PortalDialogRun>& run) { return run->Answered(); });
    auto run = std::make_shared<PortalDialogRun>(choice, title);
    run->Start();
    runs.push_back(run);
    return choice;
}
