// The settings kinds. Each member's name is also its preference key (the library
// location's integer key is "Has" + its name), so the names are part of the stored
// format and never change.
#pragma once

#include <cstdint>

enum class eSettingsType : std::int32_t {
    WindowMode = 0,
    vSync = 1,
    Quality = 2,
    Resolution = 3,
    AntiAliasing = 4,
    AnisotropicFiltering = 5,
    Disable3D = 6,
    ReduceMotion = 7,
    LibraryLocation = 8,
    DownloadSpeed = 9,
    TextSize = 10,
    HardwareDecoding = 11,
    VideoSizeCap = 12,
};

// The member's name ("WindowMode", "vSync", ...), or "" for a value outside the list.
const char* SettingsTypeName(eSettingsType type);
