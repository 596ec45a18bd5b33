/*
 * Starts a watcher thread that sleeps until the destructor disarms it or the bound runs out, in
 * which case it logs what is still awaited and ends the process itself.
 */
#include "app/QuitDeadline.h"

#include "platform/core/JoinWatch.h"
#include "platform/core/Log.h"

#include <cstdlib>
#include <string>

QuitDeadline::~QuitDeadline() {
    {
        std::lock_guard lock(mutex);
        disarmed = true;
    }
    ended.notify_all();
    if (watcher.joinable()) watcher.join();
}

void QuitDeadline::Arm(int exitCode) {
    if (watcher.joinable()) return;
    watcher = std::thread([this, exitCode] { Watch(exitCode); });
}

void QuitDeadline::Watch(int exitCode) {
    std::unique_lock lock(mutex);
    // The predicate is also tested before the first wait, so a disarm that came before this thread
    // got here is not missed.
    if (ended.wait_for(lock, bound, [this] { return disarmed; })) return;
    std::string waiting;
    for (const std::string& what : JoinWatch::Waiting()) waiting += (waiting.empty() ? "" : ", ") + what;
    if (waiting.empty()) waiting = "the quit steps";
    Log::Warning("Quit: still waiting after " + std::to_string(bound.count()) + " ms for " + waiting +
                 " (stuck in I/O); the client ends without waiting longer");
    Log::Info("OVRA client stopped (exit code " + std::to_string(exitCode) + ")");
    // _Exit flushes no streams, so the log is closed by hand first.
    Log::CloseFile();
    // No destructors: the stuck worker still uses what they would free.
    std::_Exit(exitCode);
}
