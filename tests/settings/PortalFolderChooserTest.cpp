// The portal folder dialog against a stand-in portal on a private session bus: the
// request is made with the directory option and our token, the Response signal's
// address becomes a path, a cancel gives no folder, and with no portal the desktop
// chooser falls back to the dialog program on PATH.
#include "platform/dialog/PortalFolderChooser.h"
#include "PrivateSessionBus.h"
#include "TempFolder.h"
#include "platform/dialog/DesktopFolderChooser.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
const char* const kIntrospection = R"(<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
  <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method></interface></node>)";

// A portal that answers every OpenFile at once with `response` and `uri`, and keeps
// what it was asked.
class StandInPortal {
public:
    StandInPortal(guint32 response, std::string uri) : response(response), uri(std::move(uri)) {
        worker = std::thread([this] { Serve(); });
        for (int i = 0; i < 300 && !owned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~StandInPortal() {
        stop = true;
        g_main_context_wakeup(context);
        worker.join();
        g_main_context_unref(context);
    }

    std::atomic<bool> owned{false};
    std::string title;
    bool directory = false;

private:
    void Serve() {
        g_main_context_push_thread_default(context);
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        static const GDBusInterfaceVTable kVtable = {&StandInPortal::OnCall, nullptr, nullptr, {}};
        const guint object = g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop",
                                                               info->interfaces[0], &kVtable, this, nullptr, nullptr);
        const guint name = g_bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                                                        G_BUS_NAME_OWNER_FLAGS_NONE, &StandInPortal::OnOwned, nullptr,
                                                        this, nullptr);
        while (!stop) g_main_context_iteration(context, TRUE);
        g_bus_unown_name(name);
        g_dbus_connection_unregister_object(bus, object);
        g_dbus_node_info_unref(info);
        g_object_unref(bus);
        g_main_context_pop_thread_default(context);
    }

    static void OnOwned(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<StandInPortal*>(self)->owned = true;
    }

    static void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
        auto* portal = static_cast<StandInPortal*>(self);
        const gchar* parent = nullptr;
        const gchar* title = nullptr;
        GVariant* options = nullptr;
        g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
        portal->title = title;
        g_variant_lookup(options, "directory", "b", &portal->directory);
        const gchar* token = "none";
        g_variant_lookup(options, "handle_token", "&s", &token);
        std::string who = sender + 1;
        for (char& c : who)
            if (c == '.') c = '_';
        const std::string path = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        const gchar* uris[] = {portal->uri.c_str(), nullptr};
        g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
        g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(ua{sv})", portal->response, &results), nullptr);
        g_variant_unref(options);
    }

    guint32 response;
    std::string uri;
    GMainContext* const context = g_main_context_new();
    std::atomic<bool> stop{false};
    std::thread worker;
};

bool WaitDone(const FolderChoice& choice) {
    for (int i = 0; i < 500 && !choice.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return choice.IsDone();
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
        ASSERT_TRUE(portal.owned);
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
