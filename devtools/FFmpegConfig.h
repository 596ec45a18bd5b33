// Where the external video tool lives (in the read-only assets folder, one program
// per platform family) and whether it is there; and the copyright notice it stamps
// into copies, a setting the program hands in from its configuration (each engine
// keeps its own, the default until then).
#pragma once

#include <string>

namespace FFmpeg {

class FFmpegConfig {
public:
    // The assets folder followed by "/OSX/OvrasteadVideoProc" on macOS,
    // "/Linux/OvrasteadVideoProc" on Linux, "/Windows/OvrasteadVideoProc" elsewhere.
    static std::string BinaryPath();
    // Whether a file exists at BinaryPath.
    static bool CheckAvailable();

    static constexpr const char* kDefaultCopyrightNotice = "\xC2\xA9 Studiora and Lernix";

    // The settings the program hands in; main thread only (a run copies what it needs
    // when it starts).
    struct Settings {
        std::string copyrightNotice = kDefaultCopyrightNotice;
    };
    // The current engine's settings, kept by its registry.
    static Settings& Current();
};

} // namespace FFmpeg
