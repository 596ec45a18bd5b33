/*
 * Publishes a media player on the session bus and carries traffic both ways between the bus thread
 * and the main thread. Inward, method calls and property writes become small functions that are
 * posted to the completion queue and run against the commands handed in. Outward, the main thread
 * stores a state that property reads are answered from, and the differences go out as signals. The
 * state and the bus name are shared under one mutex, the position through an atomic. Objects and
 * name are set up on the bus thread in the constructor and taken down there in the destructor.
 */
#include "platform/desktop/MprisService.h"

#include "platform/core/CompletionQueue.h"
#include "platform/core/Log.h"

#include <gio/gio.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kBusName = "org.mpris.MediaPlayer2.ovra";

// The order of the two interfaces matters: the constructor registers them by index, the root one
// as 0 and the player as 1. GDBus checks incoming calls against this description before OnCall
// sees them, so Command can unpack the arguments with fixed formats. A method or property added
// here also needs its branch in Command, Property or Write.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/><arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

const char* StatusText(MprisState::Status status) {
    switch (status) {
    case MprisState::Status::Playing: return "Playing";
    case MprisState::Status::Paused: return "Paused";
    case MprisState::Status::Stopped: break;
    }
    return "Stopped";
}

// Paused counts as having a track; only Stopped does not. Metadata, the CanPlay group and
// SetPosition all rest on this.
bool HasTrack(const MprisState& state) { return state.status != MprisState::Status::Stopped; }

// Returns a floating variant, which the caller sinks or hands to a call that takes it. The track
// id is written even when stopped, so it must be a valid object path in each state; the default
// NoTrack path is one. The title and the other entries follow only with a track.
GVariant* Metadata(const MprisState& state) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(state.trackId.c_str()));
    if (HasTrack(state)) {
        g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(state.lengthMicroseconds));
        g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(state.title.c_str()));
        g_variant_builder_add(&builder, "{sv}", "xesam:album", g_variant_new_string(state.album.c_str()));
        if (!state.artUrl.empty())
            g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(state.artUrl.c_str()));
    }
    return g_variant_builder_end(&builder);
}

// The properties of the player interface that follow the state (Position excepted).
GVariant* PlayerProperty(const MprisState& state, const std::string& name) {
    // Null means the name is unknown here. OnGet turns that into a bus error through Property,
    // while Update does not check for it.
    const bool track = HasTrack(state);
    if (name == "PlaybackStatus") return g_variant_new_string(StatusText(state.status));
    if (name == "Rate") return g_variant_new_double(state.rate);
    if (name == "Metadata") return Metadata(state);
    if (name == "Volume") return g_variant_new_double(state.volume);
    // The two limits are what clients are told, not what Write enforces: a written rate of 5.0
    // still reaches setRate.
    if (name == "MinimumRate") return g_variant_new_double(0.5);
    if (name == "MaximumRate") return g_variant_new_double(3.0);
    if (name == "CanGoNext") return g_variant_new_boolean(state.canGoNext);
    if (name == "CanGoPrevious") return g_variant_new_boolean(state.canGoPrevious);
    if (name == "CanPlay" || name == "CanPause" || name == "CanSeek") return g_variant_new_boolean(track);
    if (name == "CanControl") return g_variant_new_boolean(true);
    return nullptr;
}

// The names Update compares and signals. Each must be known to PlayerProperty, because Update
// sinks the result without a null check. MinimumRate, MaximumRate and CanControl are missing
// because they are constant, Position because clients read it when they need it.
constexpr const char* kFollowingProperties[] = {"PlaybackStatus", "Rate",    "Volume",   "Metadata", "CanGoNext",
                                                "CanGoPrevious",  "CanPlay", "CanPause", "CanSeek"};

} // namespace

// The part of the service that bus callbacks and queued commands work on. It is held by a
// shared_ptr so that a queued command can find out through a weak one whether the service still
// exists.
struct MprisService::Shared {
    std::mutex mutex;
    MprisState state;    // guarded by mutex
    std::string busName; // guarded by mutex
    // Relaxed order is enough, as the number stands alone and no other data is published with it.
    // Being outside the mutex, frequent position updates do not contend with property reads.
    std::atomic<std::int64_t> position{0};
    MprisCommands commands; // main thread
    std::weak_ptr<CompletionQueue> queue;
    // Set by the constructor once the shared_ptr exists; Forward copies it into each queued
    // command.
    std::weak_ptr<Shared> self;

    // Bus thread.
    GDBusNodeInfo* info = nullptr;
    // For the three ids, 0 means nothing was registered or asked for, and the destructor skips
    // that step.
    guint rootObject = 0;
    guint playerObject = 0;
    guint name = 0;
    // Limits the fallback to one try: the second loss of a name is logged and ends the asking.
    bool askedForInstanceName = false;

    // Bus thread: runs the command on the main thread, if the service is still there.
    void Forward(std::function<void(MprisCommands&)> act) {
        // Posts nothing when the engine's queue is already gone.
        if (auto target = queue.lock())
            target->Post([weak = self, act = std::move(act)] {
                // The lock keeps this part alive until the command returns, even if the command
                // itself destroys the service. A command that runs after the service is gone does
                // nothing.
                if (auto alive = weak.lock()) act(alive->commands);
            });
    }

    // Bus thread: what a method call asks of the main thread (nothing for OpenUri,
    // an unknown method, or a position outside the current track).
    std::function<void(MprisCommands&)> Command(const std::string& interface, const std::string& method,
                                                GVariant* parameters) {
        // Takes a pointer to the member instead of the function itself, so the commands are first
        // touched when the result runs on the main thread. An empty command is skipped there.
        auto run = [](std::function<void()> MprisCommands::*command) {
            return [command](MprisCommands& c) {
                if (c.*command) (c.*command)();
            };
        };
        if (interface == kRootInterface) {
            if (method == "Raise") return run(&MprisCommands::raise);
            if (method == "Quit") return run(&MprisCommands::quit);
            return {};
        }
        if (method == "Next") return run(&MprisCommands::next);
        if (method == "Previous") return run(&MprisCommands::previous);
        if (method == "Pause") return run(&MprisCommands::pause);
        if (method == "PlayPause") return run(&MprisCommands::playPause);
        if (method == "Stop") return run(&MprisCommands::stop);
        if (method == "Play") return run(&MprisCommands::play);
        if (method == "Seek") {
            gint64 offset = 0;
            g_variant_get(parameters, "(x)", &offset);
            // The offset is relative and may be negative; it is passed on as it came, without a
            // check against the length.
            return [offset](MprisCommands& c) {
                if (c.seek) c.seek(offset);
            };
        }
        if (method == "SetPosition") {
            // The & in the format borrows the string from the parameters instead of copying it. It
            // is used only for the comparison below; the returned function keeps just the number.
            const gchar* track = nullptr;
            gint64 at = 0;
            g_variant_get(parameters, "(&ox)", &track, &at);
            std::lock_guard<std::mutex> lock(mutex);
            const bool current = HasTrack(state) && state.trackId == track;
            const std::int64_t length = state.lengthMicroseconds;
            // A length of 0 or less sets no upper limit. With a length of 180000000 (three
            // minutes), 180000000 itself is accepted, 180000001 and -1 are not. An empty result
            // means the call is answered but nothing is posted.
            if (!current || at < 0 || (length > 0 && at > length)) return {};
            return [at](MprisCommands& c) {
                if (c.setPosition) c.setPosition(at);
            };
        }
        return {};
    }

    // Runs on the bus thread and answers from what the main thread stored last, so a read does not
    // wait for the main thread. Null stands for a property that is not known.
    GVariant* Property(const std::string& interface, const std::string& name) {
        if (interface == kRootInterface) {
            if (name == "CanQuit" || name == "CanRaise") return g_variant_new_boolean(true);
            if (name == "HasTrackList") return g_variant_new_boolean(false);
            if (name == "Identity") return g_variant_new_string("Ovra");
            if (name == "DesktopEntry") return g_variant_new_string("ovra");
            if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return g_variant_new_strv(nullptr, 0);
            return nullptr;
        }
        if (name == "Position") return g_variant_new_int64(position.load(std::memory_order_relaxed));
        // Held while the variant is built, because PlayerProperty reads strings that Update may be
        // replacing at that moment.
        std::lock_guard<std::mutex> lock(mutex);
        return PlayerProperty(state, name);
    }

    // Bus thread: a written property as the command it asks of the main thread; empty
    // with `why` set for a value the player cannot take.
    std::function<void(MprisCommands&)> Write(const std::string& interface, const std::string& name, GVariant* value,
                                              std::string& why) {
        if (interface != kPlayerInterface || (name != "Volume" && name != "Rate")) {
            why = "the property " + name + " cannot be written";
            return {};
        }
        if (!g_variant_is_of_type(value, G_VARIANT_TYPE_DOUBLE)) {
            why = name + " takes a double";
            return {};
        }
        const double number = g_variant_get_double(value);
        // The finite test is needed for NaN, which would pass the comparison with 0. A negative
        // volume goes through and a negative rate does not: -0.2 reaches setVolume but is refused
        // for Rate.
        if (!std::isfinite(number) || (name == "Rate" && number < 0)) {
            why = "no " + name + " of " + std::to_string(number);
            return {};
        }
        if (name == "Volume")
            return [number](MprisCommands& c) {
                if (c.setVolume) c.setVolume(number);
            };
        // Only Rate is left at this point, since the first test let through no other names.
        return [number](MprisCommands& c) {
            if (c.setRate) c.setRate(number);
        };
    }

    static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                       GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
        auto* shared = static_cast<Shared*>(data);
        // The reply goes out without waiting for the main thread, so success means that the call
        // was received, not that the command has run. A call for which Command returns nothing
        // gets the same empty reply.
        if (auto act = shared->Command(interface, method, parameters)) shared->Forward(std::move(act));
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* property,
                           GError** error, gpointer data) {
        GVariant* value = static_cast<Shared*>(data)->Property(interface, property);
        // GDBus expects the error to be set whenever a getter returns null.
        if (!value) g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
        return value;
    }

    static gboolean OnSet(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* property,
                          GVariant* value, GError** error, gpointer data) {
        auto* shared = static_cast<Shared*>(data);
        std::string why;
        auto act = shared->Write(interface, property, value, why);
        if (!act) {
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "%s", why.c_str());
            return FALSE;
        }
        // TRUE tells the client that the value was passed on. The value it can read changes only
        // when the main thread calls Update with the new one.
        shared->Forward(std::move(act));
        return TRUE;
    }

    // Bus thread: asks for the name; when another client holds it, for our instance's.
    void AskForName(GDBusConnection* connection, const std::string& wanted) {
        // With DO_NOT_QUEUE a name that is taken is refused at once, which leads to OnNameLost,
        // instead of waiting for its holder to leave. Both callbacks arrive through the main
        // context of the calling thread, so this has to be called on the bus thread.
        name = g_bus_own_name_on_connection(connection, wanted.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                            &Shared::OnNameAcquired, &Shared::OnNameLost, this, nullptr);
    }

    static void OnNameAcquired(GDBusConnection*, const gchar* acquired, gpointer data) {
        auto* shared = static_cast<Shared*>(data);
        // The lock is for BusName, which reads the string from outside the bus thread.
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->busName = acquired;
    }

    static void OnNameLost(GDBusConnection* connection, const gchar* lost, gpointer data) {
        auto* shared = static_cast<Shared*>(data);
        // A null connection means the connection itself is gone, so asking for another name would
        // be pointless.
        if (!connection || shared->askedForInstanceName) {
            Log::Warning(std::string("Media controls: the session bus gave no name (") + lost + ")");
            return;
        }
        shared->askedForInstanceName = true;
        // The old id is given up before AskForName overwrites it, or it could no longer be
        // released. For process 4242 the second name is org.mpris.MediaPlayer2.ovra.instance4242.
        g_bus_unown_name(shared->name);
        shared->AskForName(connection, std::string(kBusName) + ".instance" + std::to_string(getpid()));
    }
};

MprisService::MprisService(SessionBus& bus, MprisCommands commands, std::shared_ptr<CompletionQueue> queue)
    : bus(bus), shared(std::make_shared<Shared>()) {
    // All of this is filled in before the objects are registered, because from then on a call can
    // arrive that needs the queue and the weak pointer.
    shared->commands = std::move(commands);
    shared->queue = queue;
    shared->self = shared;
    Shared* raw = shared.get();
    bus.PostAndWait([raw](GDBusConnection* connection) {
        static const GDBusInterfaceVTable kVtable = {&Shared::OnCall, &Shared::OnGet, &Shared::OnSet, {}};
        raw->info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
        // The objects' user data is the shared part; the destructor unregisters them on
        // this thread before that part can go.
        raw->rootObject = g_dbus_connection_register_object(connection, kObjectPath, raw->info->interfaces[0], &kVtable,
                                                            raw, nullptr, nullptr);
        raw->playerObject = g_dbus_connection_register_object(connection, kObjectPath, raw->info->interfaces[1],
                                                              &kVtable, raw, nullptr, nullptr);
        // The name comes last, so a client that notices it finds both objects in place.
        raw->AskForName(connection, kBusName);
    });
}

MprisService::~MprisService() {
    Shared* raw = shared.get();
    bus.PostAndWait([raw](GDBusConnection* connection) {
        // Takes the steps back with the name first, so clients see the player leave before its
        // objects do. The description is released after the registrations that were made from it.
        if (raw->name) g_bus_unown_name(raw->name);
        if (raw->rootObject) g_dbus_connection_unregister_object(connection, raw->rootObject);
        if (raw->playerObject) g_dbus_connection_unregister_object(connection, raw->playerObject);
        if (raw->info) g_dbus_node_info_unref(raw->info);
    });
}

void MprisService::Update(const MprisState& state) {
    // Compares with the main thread's own copy, so an unchanged state costs no lock and no bus
    // traffic.
    if (state == last) return;
    std::vector<std::string> changed;
    MprisState before = last;
    last = state;
    {
        // Stored before the signal is posted, so a client that reads a property in answer to the
        // signal gets the new value.
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->state = state;
    }
    // Each following property whose value differs, compared through its bus form.
    for (const char* name : kFollowingProperties) {
        // New variants are floating; sinking makes them owned here, so that the unref below frees
        // them. Going from Stopped to Playing, for example, finds PlaybackStatus, Metadata,
        // CanPlay, CanPause and CanSeek changed.
        GVariant* old = g_variant_ref_sink(PlayerProperty(before, name));
        GVariant* now = g_variant_ref_sink(PlayerProperty(state, name));
        if (!g_variant_equal(old, now)) changed.emplace_back(name);
        g_variant_unref(old);
        g_variant_unref(now);
    }
    // A state can differ without any visible change: a new title while stopped is not part of
    // Metadata, so nothing is signalled.
    if (changed.empty()) return;
    // State and names are captured by copy, because this runs later on the bus thread, when the
    // caller's state may be gone.
    bus.Post([state, changed](GDBusConnection* connection) {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        for (const std::string& name : changed)
            g_variant_builder_add(&properties, "{sv}", name.c_str(), PlayerProperty(state, name));
        // A null destination sends the signal to all listeners. The new values travel in it, and
        // the last null makes an empty list of invalidated properties.
        g_dbus_connection_emit_signal(connection, nullptr, kObjectPath, "org.freedesktop.DBus.Properties",
                                      "PropertiesChanged",
                                      g_variant_new("(sa{sv}as)", kPlayerInterface, &properties, nullptr), nullptr);
    });
}

void MprisService::SetPosition(std::int64_t microseconds) {
    shared->position.store(microseconds, std::memory_order_relaxed);
}

void MprisService::Seeked(std::int64_t microseconds) {
    // The position is stored first, so a client that reads it on receiving the signal does not get
    // the one from before the jump.
    SetPosition(microseconds);
    bus.Post([microseconds](GDBusConnection* connection) {
        g_dbus_connection_emit_signal(connection, nullptr, kObjectPath, kPlayerInterface, "Seeked",
                                      g_variant_new("(x)", static_cast<gint64>(microseconds)), nullptr);
    });
}

std::string MprisService::BusName() const {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->busName;
}

// Replaces byte by byte: "C++ Basics" with lesson 3 gives /app/ovra/lesson/C___Basics/3. An empty
// course becomes '_', since an object path cannot hold an empty element. The lesson must not be
// negative, as '-' is not allowed in a path either.
std::string MprisService::TrackId(const std::string& course, int lesson) {
    std::string id = "/app/ovra/lesson/";
    // The unsigned char matters: isalnum is undefined for the negative values that a plain char
    // can have for bytes outside ASCII.
    for (unsigned char c : course) id += std::isalnum(c) ? static_cast<char>(c) : '_';
    if (course.empty()) id += '_';
    return id + "/" + std::to_string(lesson);
}
