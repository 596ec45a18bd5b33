// How the window backend opens its window: title, size in screen units, full screen
// (the desktop's size), resizable, vertical sync count (0 off) and anti-aliasing
// samples for the 3D view, and the PNG the desktop shows as the window's icon (none when
// empty or unreadable).
#pragma once

#include <string>

struct WindowOptions {
    std::string title = "Ovra";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    bool resizable = true;
    // The size is at most 90 % of the display's usable area (the desktop less its
    // panels), and the window is centred in that area: a first window on a small
    // screen keeps its title bar on the screen.
    bool fitToScreen = false;
    int vSyncCount = 1;
    int antiAliasing = 0;
    std::string iconPath;
};
