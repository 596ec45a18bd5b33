// Ctrl+C (SIGINT) and SIGTERM end the client the way its quit control does: the
// first one asks the engine to quit at its next frame, so the quit steps run (the
// preferences are flushed, the embedded service stops, the log says "stopped")
// and the exit code is 0; a second one ends the program at once, by the signal.
// SIGPIPE is ignored (a closed connection is an error of the write, not the end of
// the program). The handlers live as long as the object; the engine is attached
// once it exists.
#pragma once

#include "platform/core/Engine.h"

#include <csignal>

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Checks at every frame's input phase whether a signal came (also one that came
    // before the engine ran) and then asks the engine to quit.
    void Attach(Engine& engine);

private:
    struct sigaction previousInterrupt {};
    struct sigaction previousTerminate {};
    struct sigaction previousPipe {};
};
