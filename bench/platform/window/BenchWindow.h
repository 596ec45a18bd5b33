// The window a benchmark draws in: a private Xvfb at 1280x720 (unless it runs on the
// display it was given), an engine on a manual 60 Hz clock and the window backend
// opened without vertical sync. Open says on standard error why it failed.
#pragma once

#include "platform/core/Engine.h"
#include "platform/core/ManualClock.h"
#include "platform/window/WindowBackend.h"
#include "tests/platform/window/XvfbServer.h"

#include <cstdio>
#include <memory>

struct BenchWindow {
    XvfbServer server; // first in, last out: the window closes before its display
    Engine engine{std::make_unique<ManualClock>(1.0 / 60.0)};
    WindowBackend backend{engine};

    bool Open(const char* bench, bool ownDisplay) {
        if (ownDisplay && !server.Start(1280, 720)) {
            std::fprintf(stderr, "%s: cannot start Xvfb: %s\n", bench, server.Error().c_str());
            return false;
        }
        WindowOptions options;
        options.title = "bench";
        options.vSyncCount = 0;
        if (!backend.Open(options)) {
            std::fprintf(stderr, "%s: %s\n", bench, backend.OpenError().c_str());
            return false;
        }
        return true;
    }
};
