// How the window backend opens its window: title, size in screen units, full screen
// (the desktop's size), resizable, vertical sync count (0 off) and anti-aliasing
// samples for the 3D view.
#pragma once

#include <string>

struct WindowOptions {
    std::string title = "Ovra";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool resizable = true;
    int vSyncCount = 1;
    int antiAliasing = 0;
};
