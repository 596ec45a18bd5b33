// The portal folder dialog against a stand-in portal on a private session bus: the
// request is made with the directory option and our token, the Response signal's
// address becomes a path, a cancel gives no folder, and with no portal the desktop
// chooser falls back to the dialog program on PATH.
#include "platform/dialog/PortalFolderChooser.h"
#include "Deadline.h"
#include "PrivateSessionBus.h"
#include "StandInBusService.h"
#include "TempFolder.h"
#include "platform/dialog/DesktopFolderChooser.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Both tests give the chooser a session bus that PrivateBus starts and names in
// DBUS_SESSION_BUS_ADDRESS, so a PrivateBus has to exist before anything connects. The first test
// adds a StandInPortal, whose worker thread answers OpenFile while the test thread polls the
// FolderChoice; the second leaves the bus without a portal and puts a zenity script on PATH.
// Locals go in reverse order, so the portal leaves the bus before the daemon is stopped.
extern char** environ;

namespace {
// GDBus checks incoming arguments against this signature, so the format string that unpacks them
// in OnCall must match it.
const char* const kIntrospection = R"(<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method></interface></node>)";

// A portal that answers every OpenFile at once with `response` and `uri`, and keeps
// what it was asked.
class StandInPortal {
public:
    StandInPortal(guint32 response, std::string uri)
        : response(response), uri(std::move(uri)),
          service("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kIntrospection,
                  [this](const std::string&, GVariant* parameters, GDBusMethodInvocation* invocation) {
                      Answer(parameters, invocation);
                  }) {}

    bool Owned() const { return service.owned; }
    std::string title;
    bool directory = false;

private:
    // Replies with the request's object path, then emits its Response signal to the caller,
    // as the portal does once the user has chosen.
    void Answer(GVariant* parameters, GDBusMethodInvocation* invocation) {
        const gchar* parent = nullptr;
        const gchar* asked = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &asked, &options);
        title = asked;
        g_variant_lookup(options, "directory", "b", &directory);
        const gchar* token = "none";
        g_variant_lookup(options, "handle_token", "&s", &token);
        // The reply frees the invocation, so the caller and the connection are kept first.
        const std::string sender = g_dbus_method_invocation_get_sender(invocation);
        GDBusConnection* bus = G_DBUS_CONNECTION(g_object_ref(g_dbus_method_invocation_get_connection(invocation)));
        std::string who = sender.substr(1);
        for (char& c : who)
            if (c == '.') c = '_';
        const std::string path = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        g_dbus_connection_emit_signal(bus, sender.c_str(), path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      ResponseFor(), nullptr);
        g_object_unref(bus);
        g_variant_unref(options);
    }

    GVariant* ResponseFor() const {
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        const gchar* uris[] = {uri.c_str(), nullptr};
        g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
        return g_variant_new("(ua{sv})", response, &results);
    }

    guint32 response;
    std::string uri;
    StandInBusService service; // last: it serves calls that use the fields above
};

bool WaitDone(const FolderChoice& choice) {
    return WaitWithDeadline([&] { return choice.IsDone(); }, "the folder choice");
}
} // namespace

TEST(PortalFolderChooserTest, ThePortalsAnswerBecomesThePathAndACancelNone) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon is not installed";
    struct Case {
        guint32 response;
        const char* uri;
        const char* path;
    };
    for (const Case& c : {Case{0, "file:///srv/My%20Lessons", "/srv/My Lessons"}, Case{1, "file:///unused", ""}}) {
        StandInPortal portal(c.response, c.uri);
        ASSERT_TRUE(portal.Owned());
        EXPECT_TRUE(PortalFolderChooser::Available());
        DesktopFolderChooser chooser;
        auto choice = chooser.Choose("Select Loacation: ", "");
        ASSERT_TRUE(WaitDone(*choice));
        EXPECT_EQ(choice->Path(), c.path);
        EXPECT_EQ(choice->Error(), "");
        EXPECT_EQ(portal.title, "Select Loacation: ");
        EXPECT_TRUE(portal.directory);
    }
}

TEST(PortalFolderChooserTest, WithoutAPortalTheDialogProgramServes) {
    PrivateBus bus;
    if (!bus.Up()) GTEST_SKIP() << "dbus-daemon is not installed";
    EXPECT_FALSE(PortalFolderChooser::Available());
    TempFolder folder;
    { std::ofstream(folder / "zenity") << "#!/bin/sh\necho /home/me/Lessons\n"; }
    chmod((folder / "zenity").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", folder.Path().c_str(), 1);
    DesktopFolderChooser chooser;
    auto choice = chooser.Choose("Select Loacation: ", "");
    const bool done = WaitDone(*choice);
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_TRUE(done);
    EXPECT_EQ(choice->Path(), "/home/me/Lessons");
}
