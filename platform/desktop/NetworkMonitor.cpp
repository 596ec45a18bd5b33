/*
 * Counts GIO's network-changed signals on a detached thread. The first Changes starts it; after
 * that, the signal handler and the readers share nothing but one atomic counter.
 */
#include "platform/desktop/NetworkMonitor.h"

#include "platform/core/Log.h"

#include <gio/gio.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<std::uint64_t> changeCount{0};

void OnNetworkChanged(GNetworkMonitor*, gboolean, gpointer) { ++changeCount; }

// Runs for the rest of the process: the monitor's source lives in this context.
void Watch() {
    GMainContext* context = g_main_context_new();
    // Pushed before the monitor is fetched, so that its signal reaches the context the loop below
    // iterates.
    g_main_context_push_thread_default(context);
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (!monitor) {
        Log::Warning("Network: GIO has no network monitor; changes are not followed");
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
        return;
    }
    g_signal_connect(monitor, "network-changed", G_CALLBACK(OnNetworkChanged), nullptr);
    for (;;) g_main_context_iteration(context, TRUE);
}

} // namespace

std::uint64_t NetworkMonitor::Changes() {
    static std::once_flag started;
    // The starting call does not wait for the thread, so it normally returns 0.
    std::call_once(started, [] { std::thread(Watch).detach(); });
    return changeCount.load();
}
