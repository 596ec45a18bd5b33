// The program's current display: the backend installs its Display at start; until
// then (and in tests that install none) a HeadlessDisplay kept by the current
// registry answers (one per engine). Screen coordinates are pixels with the origin
// at the bottom-left.
#pragma once

#include "platform/render/Display.h"

class Screen {
public:
    static int Width() { return GetDisplay().Width(); }
    static int Height() { return GetDisplay().Height(); }
    static Display& GetDisplay();
};
