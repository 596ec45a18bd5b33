// One display mode: pixel size and refresh rate. Its text form is
// "1920 x 1080 @ 60Hz", as the settings screen lists it.
#pragma once

#include <string>

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;

    std::string ToString() const {
        return std::to_string(width) + " x " + std::to_string(height) + " @ " + std::to_string(refreshRate) + "Hz";
    }
    bool operator==(const Resolution&) const = default;
};
