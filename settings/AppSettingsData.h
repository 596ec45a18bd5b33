// The one record of display and presentation settings, kept in the preference store
// under the settings kinds' names. Load and Save walk the keys in one fixed order;
// Reset takes the display's current state; Apply hands the display settings to the
// display (the 3D-off, reduce-motion and library-location choices are read by their
// own components and are not applied here).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class Display;

class AppSettingsData {
public:
    std::int32_t firstRun = 0;
    std::int32_t windowMode = 0;
    std::int32_t vSync = 0;
    std::int32_t quality = 0;
    std::int32_t resolution = 0;
    std::int32_t antiAliasing = 0;
    std::int32_t anisotropicFiltering = 0;
    std::int32_t disable3D = 0;
    std::int32_t reduceMotion = 0;
    std::int32_t hasCustomLibraryLocation = 0;
    // "Download speed": 0 unlimited, then 1, 2, 5 and 10 MB/s (a megabyte being
    // 1,000,000 bytes); applied to the running download at once, not in Apply.
    std::int32_t downloadSpeed = 0;
    // "Text size": Small, Normal, Large, Larger, on top of the desktop's own scale;
    // shown at once, not in Apply.
    static constexpr std::int32_t kNormalTextSize = 1;
    std::int32_t textSize = kNormalTextSize;
    // "Hardware decoding": 0 Auto (the machine's VA-API when it works), 1 Off; read by
    // the player as each video starts.
    std::int32_t hardwareDecoding = 0;
    // "Largest video": 4, 8, 16 (the default), 64 or 256 GiB; a video that would grow
    // past it (a reply without a length, or a lying one) is stopped there. Applied
    // to the downloads at once, not in Apply.
    static constexpr std::int32_t kDefaultVideoSizeCap = 2;
    std::int32_t videoSizeCap = kDefaultVideoSizeCap;
    std::string userSelectedLibraryLocation;

    // Fills the record from the display and the fixed defaults; storageRoot becomes
    // the shown library folder.
    void Reset(const Display& display, const std::string& storageRoot);
    void Load();
    // Writes every key, flushes the store and logs "AppSettings: Saved Settings!";
    // false (with a warning, and no such line) when the store could not be written.
    bool Save() const;
    // Reports false when the display refused the mode (the previous one is back).
    bool Apply(Display& display, bool isMobile) const;

    // Anti-aliasing choice (0..3) from a sample count, and back.
    static std::int32_t AntiAliasingChoice(int samples);
    static int AntiAliasingSamples(std::int32_t choice);
    // Bytes per second of a download speed choice (0: no limit); empty outside the list.
    static std::optional<std::uint64_t> DownloadSpeedLimit(std::int32_t choice);
    // How much a text size choice enlarges the screens; empty outside the list.
    static std::optional<float> TextScale(std::int32_t choice);
    // The most bytes one video may have for a "Largest video" choice; empty outside the list.
    static std::optional<std::uint64_t> VideoSizeCapBytes(std::int32_t choice);
};
