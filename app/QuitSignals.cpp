#include "app/QuitSignals.h"

#include "platform/core/Log.h"

#include <atomic>
#include <string>

namespace {

// Set by the handler, read by the frame hook; lock-free, so safe in a handler.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal) {
    if (received.exchange(signal) != 0) {
        // The second signal: end now, as the signal itself would.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

void Install(int signal, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, previous);
}

const char* NameOf(int signal) { return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "a signal"; }

} // namespace

QuitSignals::QuitSignals() {
    received = 0;
    Install(SIGINT, &previousInterrupt);
    Install(SIGTERM, &previousTerminate);
    // A peer that closes its connection while a reply is written (the embedded
    // service's video stream when a download is stopped) gives that write an error,
    // not the program its end.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previousPipe);
}

QuitSignals::~QuitSignals() {
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
}

// The hook holds nothing but the engine it runs in, so it is safe whichever of the
// two, this object or the engine, goes first.
void QuitSignals::Attach(Engine& engine) {
    engine.AddHook(FrameHook::Input, [&engine] {
        const int signal = received.load();
        if (signal == 0 || engine.QuitRequested()) return;
        Log::Info(std::string("OVRA: ") + NameOf(signal) + " received; quitting (a second one ends at once)");
        engine.Quit(0);
    });
}
