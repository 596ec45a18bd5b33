#include "platform/desktop/SessionBus.h"

#include <gio/gio.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {
constexpr std::chrono::seconds kConnectTimeout{2};
} // namespace

struct SessionBus::Worker {
    GMainContext* context = g_main_context_new();
    GDBusConnection* connection = nullptr;
    std::thread thread;
    bool stop = false; // bus thread only

    ~Worker() { g_main_context_unref(context); }

    // One posted piece of work, owned by the GLib source that runs it.
    struct Job {
        Worker* worker;
        std::function<void(GDBusConnection*)> work;
    };

    void Invoke(std::function<void(GDBusConnection*)> work) {
        auto* job = new Job{this, std::move(work)};
        g_main_context_invoke_full(
            context, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* job = static_cast<Job*>(data);
                job->work(job->worker->connection);
                return G_SOURCE_REMOVE;
            },
            job, [](gpointer data) { delete static_cast<Job*>(data); });
    }

    void Run() {
        g_main_context_push_thread_default(context);
        while (!stop) g_main_context_iteration(context, TRUE);
        g_main_context_pop_thread_default(context);
    }

    // On the bus thread: sends what the services queued on their way out (an
    // UnInhibit, a name release), closes the connection and ends the loop.
    void Finish() {
        if (connection) {
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
        }
        while (g_main_context_iteration(context, FALSE)) {}
        stop = true;
    }
};

// The session bus's address: the one the environment names, else the user's bus in
// the runtime folder. Never X11 autolaunch, which would start a bus of its own for
// every client started without one (tests under Xvfb, a bare X session).
std::string SessionBus::Address() {
    if (const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS"); named && *named) return named;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        struct stat info {};
        const std::string socket = std::string(runtime) + "/bus";
        if (stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + socket;
    }
    return {};
}

std::unique_ptr<SessionBus> SessionBus::Connect(std::string& error) {
    const std::string busAddress = Address();
    if (busAddress.empty()) {
        error = "DBUS_SESSION_BUS_ADDRESS is not set and the runtime folder has no bus";
        return nullptr;
    }
    const char* address = busAddress.c_str();
    std::unique_ptr<SessionBus> bus(new SessionBus());
    bus->worker = std::make_unique<Worker>();
    Worker& worker = *bus->worker;
    // The connection is made on the bus thread with its context as the thread's
    // default, so what GDBus dispatches for it runs there.
    // A bus that takes the connection but never answers is given up after a while
    // (the cancellable ends the blocking call), so the start never hangs on it.
    struct Attempt {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
    };
    auto attempt = std::make_shared<Attempt>();
    GCancellable* cancellable = g_cancellable_new();
    worker.thread = std::thread([&worker] { worker.Run(); });
    worker.Invoke([&, attempt](GDBusConnection*) {
        GError* connectFailure = nullptr;
        worker.connection = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancellable, &connectFailure);
        if (worker.connection) {
            g_dbus_connection_set_exit_on_close(worker.connection, FALSE);
            bus->uniqueName = g_dbus_connection_get_unique_name(worker.connection);
        } else {
            error = connectFailure ? connectFailure->message : "the session bus did not answer";
        }
        if (connectFailure) g_error_free(connectFailure);
        std::lock_guard<std::mutex> lock(attempt->mutex);
        attempt->done = true;
        attempt->ready.notify_one();
    });
    {
        std::unique_lock<std::mutex> lock(attempt->mutex);
        if (!attempt->ready.wait_for(lock, kConnectTimeout, [&] { return attempt->done; })) {
            g_cancellable_cancel(cancellable);
            attempt->ready.wait(lock, [&] { return attempt->done; });
        }
    }
    g_object_unref(cancellable);
    if (!worker.connection) return nullptr;
    return bus;
}

SessionBus::~SessionBus() {
    if (!worker) return;
    Worker* self = worker.get();
    self->Invoke([self](GDBusConnection*) { self->Finish(); });
    self->thread.join();
    if (self->connection) g_object_unref(self->connection);
}

void SessionBus::Post(std::function<void(GDBusConnection*)> work) { worker->Invoke(std::move(work)); }

void SessionBus::PostAndWait(std::function<void(GDBusConnection*)> work) {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    worker->Invoke([&](GDBusConnection* connection) {
        work(connection);
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ready.notify_one();
    });
    std::unique_lock<std::mutex> lock(mutex);
    ready.wait(lock, [&] { return done; });
}
