// Facts and services of the platform the logic asks for: folders, device kind,
// build kind, the current time, the web browser and quitting. The program sets the
// folders once at start (Configure); everything else is read-only.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

enum class DeviceKind { Desktop, Handheld, Console, Unknown };

struct PlatformFolders {
    std::string persistentData;  // the storage root of the service layer
    std::string assets;          // read-only assets
    std::string applicationData; // where the program itself lives
    std::string config;          // configuration and preference files
    std::string cache;           // regenerable data (the demo catalogue)
};

class Platform {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static void Configure(const PlatformFolders& folders);
    // The XDG folders of the user ($XDG_DATA_HOME/ovra, ~/.local/share/ovra, ...).
    // Always absolute: a folder that has no absolute source (no HOME) is empty.
    static PlatformFolders DefaultFolders();
    // $VARIABLE/ovra when the variable holds an absolute path, else
    // $HOME + underHome + "/ovra", else empty.
    static std::string UserFolder(const char* variable, const char* underHome);
    // The first folder that exists of: assets/ beside the executable (a bundle),
    // ../share/ovra from it (installed under a prefix), the source tree's assets/
    // (a build folder). The source tree's is the answer when none exists.
    static std::string FindAssetsFolder();
    static std::string FindAssetsFolder(const std::string& executableFolder, const std::string& sourceAssets);

    static const std::string& PersistentDataPath();
    static const std::string& AssetsPath();
    static const std::string& ApplicationDataPath();
    static const std::string& ConfigPath();
    static const std::string& CachePath();

    static bool IsMobile() { return false; }
    static bool IsDesktop() { return true; }
    static DeviceKind Device() { return DeviceKind::Desktop; }
    static bool IsDebugBuild();
    static const char* Name() { return "Linux"; }

    static TimePoint UtcNow() { return std::chrono::system_clock::now(); }
    // A wall-clock reading in the system's time zone, as a point in time (UTC).
    static std::optional<TimePoint> LocalToUtc(const std::tm& local);

    // True for an absolute http or https address with a host and no spaces or
    // control characters.
    static bool IsWebAddress(const std::string& address);
    // Opens a web address in the user's browser (xdg-open, started from an argument
    // vector, never a shell). Other texts are refused with a log line; false then.
    static bool OpenUrl(const std::string& address);
    // Asks the frame loop to end after this frame.
    static void Quit(int exitCode = 0);
};
