/*
 * Moves the settings record between its fields, the preference store and the display. One table
 * pairs each integer field with its key, and both loading and saving walk it, while the folder
 * text is handled beside it. Loading replaces out-of-list choices of speed, text size and video
 * cap with defaults, found by the same functions that turn a choice into its scale or byte count.
 * The resolution is an index into the display's mode list, so it is checked only when applied.
 */
#include "settings/AppSettingsData.h"

#include "platform/core/Log.h"
#include "platform/render/Display.h"
#include "platform/store/Preferences.h"
#include "settings/eSettingsType.h"

#include <string>
#include <utility>
#include <vector>

namespace {
const char* const kFirstRunKey = "FirstRun";

std::string Key(eSettingsType type) { return SettingsTypeName(type); }
// Gives "HasLibraryLocation" for the default-or-custom flag, as the plain key holds the folder
// text.
std::string HasKey(eSettingsType type) { return std::string("Has") + SettingsTypeName(type); }

// The integer fields in the order they are loaded and saved, with their keys.
std::vector<std::pair<std::string, std::int32_t AppSettingsData::*>> IntegerFields() {
    // A field missing from this table would be neither loaded nor saved. Pointers to members let
    // Load write and Save read through the same entries.
    return {
        {kFirstRunKey, &AppSettingsData::firstRun},
        {Key(eSettingsType::WindowMode), &AppSettingsData::windowMode},
        {Key(eSettingsType::vSync), &AppSettingsData::vSync},
        {Key(eSettingsType::Quality), &AppSettingsData::quality},
        {Key(eSettingsType::Resolution), &AppSettingsData::resolution},
        {Key(eSettingsType::AntiAliasing), &AppSettingsData::antiAliasing},
        {Key(eSettingsType::AnisotropicFiltering), &AppSettingsData::anisotropicFiltering},
        {Key(eSettingsType::ReduceMotion), &AppSettingsData::reduceMotion},
        {Key(eSettingsType::Disable3D), &AppSettingsData::disable3D},
        {HasKey(eSettingsType::LibraryLocation), &AppSettingsData::hasCustomLibraryLocation},
        {Key(eSettingsType::DownloadSpeed), &AppSettingsData::downloadSpeed},
        {Key(eSettingsType::TextSize), &AppSettingsData::textSize},
        {Key(eSettingsType::HardwareDecoding), &AppSettingsData::hardwareDecoding},
        {Key(eSettingsType::VideoSizeCap), &AppSettingsData::videoSizeCap},
    };
}

int IndexOf(const std::vector<Resolution>& modes, const Resolution& wanted) {
    for (std::size_t i = 0; i < modes.size(); ++i) {
        if (modes[i].width == wanted.width && modes[i].height == wanted.height &&
            modes[i].refreshRate == wanted.refreshRate) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A window's size is rarely one of the monitor's modes: the monitor's own mode is
// then kept, so choosing full screen later has a mode to go to.
int IndexOfCurrent(const Display& display) {
    const std::vector<Resolution> modes = display.SupportedResolutions();
    int index = IndexOf(modes, display.CurrentResolution());
    // If this fails as well the index stays -1, which Apply takes as no mode to set.
    if (index < 0) index = IndexOf(modes, display.DesktopResolution());
    return index;
}
} // namespace

// These texts serve as preference keys; changing one would leave the value stored under the old
// key unread.
const char* SettingsTypeName(eSettingsType type) {
    switch (type) {
    case eSettingsType::WindowMode: return "WindowMode";
    case eSettingsType::vSync: return "vSync";
    case eSettingsType::Quality: return "Quality";
    case eSettingsType::Resolution: return "Resolution";
    case eSettingsType::AntiAliasing: return "AntiAliasing";
    case eSettingsType::AnisotropicFiltering: return "AnisotropicFiltering";
    case eSettingsType::Disable3D: return "Disable3D";
    case eSettingsType::ReduceMotion: return "ReduceMotion";
    case eSettingsType::LibraryLocation: return "LibraryLocation";
    case eSettingsType::DownloadSpeed: return "DownloadSpeed";
    case eSettingsType::TextSize: return "TextSize";
    case eSettingsType::HardwareDecoding: return "HardwareDecoding";
    case eSettingsType::VideoSizeCap: return "VideoSizeCap";
    }
    return "";
}

std::int32_t AppSettingsData::AntiAliasingChoice(int samples) {
    // Halving suits 2 and 4 samples (choices 1 and 2), but 8 would give 4, past the last choice.
    if (samples == 8 || samples == 9) return 3;
    return samples / 2;
}

// The way back: 2 gives 4 samples, and 3 gives 8 where doubling would give 6.
int AppSettingsData::AntiAliasingSamples(std::int32_t choice) { return choice == 3 ? 8 : 2 * choice; }

void AppSettingsData::Reset(const Display& display, const std::string& storageRoot) {
    // Once saved, this makes the next start load and apply the record instead of taking the
    // display's state again.
    firstRun = 1;
    windowMode = display.IsFullScreen() ? 1 : 0;
    vSync = display.VSyncCount();
    quality = display.QualityLevel();
    resolution = IndexOfCurrent(display);
    antiAliasing = AntiAliasingChoice(display.AntiAliasing());
    anisotropicFiltering = display.AnisotropicMode();
    disable3D = 0;
    reduceMotion = 0;
    hasCustomLibraryLocation = 0;
    downloadSpeed = 0;
    textSize = kNormalTextSize;
    hardwareDecoding = 0;
    videoSizeCap = kDefaultVideoSizeCap;
    userSelectedLibraryLocation = storageRoot;
}

void AppSettingsData::Load() {
    // A missing key reads as 0. For text size that would be Small and for the video cap 4 GiB,
    // hence the HasKey tests below.
    for (const auto& [key, field] : IntegerFields()) this->*field = Preferences::GetInt(key, 0);
    userSelectedLibraryLocation = Preferences::GetString(Key(eSettingsType::LibraryLocation), "");
    // A choice from outside the list (a hand-edited store) is no limit.
    if (!DownloadSpeedLimit(downloadSpeed)) downloadSpeed = 0;
    // Normal until chosen (a store from before the setting has no key), and for a
    // choice from outside the list.
    if (!Preferences::HasKey(Key(eSettingsType::TextSize)) || !TextScale(textSize)) textSize = kNormalTextSize;
    if (hardwareDecoding != 1) hardwareDecoding = 0; // anything else is Auto
    // 16 GiB until chosen, and for a choice from outside the list.
    if (!Preferences::HasKey(Key(eSettingsType::VideoSizeCap)) || !VideoSizeCapBytes(videoSizeCap))
        videoSizeCap = kDefaultVideoSizeCap;
}

// An empty result marks a choice outside the list; Load and AppSettings::SetOption use that as
// their validity test.
std::optional<float> AppSettingsData::TextScale(std::int32_t choice) {
    switch (choice) {
    case 0: return 0.85f;
    case 1: return 1.0f;
    case 2: return 1.2f;
    case 3: return 1.4f;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> AppSettingsData::DownloadSpeedLimit(std::int32_t choice) {
    constexpr std::uint64_t kMegabyte = 1'000'000;
    switch (choice) {
    // Zero is a valid result meaning no limit, which is why an outside choice needs the empty one.
    case 0: return 0;
    case 1: return 1 * kMegabyte;
    case 2: return 2 * kMegabyte;
    case 3: return 5 * kMegabyte;
    case 4: return 10 * kMegabyte;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> AppSettingsData::VideoSizeCapBytes(std::int32_t choice) {
    // The 64-bit constant matters: 4 GiB is 4'294'967'296, one more than 32 bits can hold.
    constexpr std::uint64_t kGibibyte = 1ull << 30;
    switch (choice) {
    case 0: return 4 * kGibibyte;
    case 1: return 8 * kGibibyte;
    case 2: return 16 * kGibibyte;
    case 3: return 64 * kGibibyte;
    case 4: return 256 * kGibibyte;
    }
    return std::nullopt;
}

bool AppSettingsData::Save() const {
    for (const auto& [key, field] : IntegerFields()) Preferences::SetInt(key, this->*field);
    Preferences::SetString(Key(eSettingsType::LibraryLocation), userSelectedLibraryLocation);
    // Called once after the fields are handed over, so one result speaks for the whole record.
    if (!Preferences::Save()) {
        Log::Warning("AppSettings: the settings could not be saved");
        return false;
    }
    Log::Info("AppSettings: Saved Settings!");
    return true;
}

bool AppSettingsData::Apply(Display& display, bool isMobile) const {
    bool accepted = true;
    if (!isMobile) {
        const std::vector<Resolution> modes = display.SupportedResolutions();
        // The list can differ from the one the index was chosen in. Index 12 with 10 modes, or -1,
        // leaves the mode alone and still counts as accepted.
        if (resolution >= 0 && resolution < static_cast<int>(modes.size())) {
            const Resolution& mode = modes[static_cast<std::size_t>(resolution)];
            accepted = display.SetResolution(mode.width, mode.height, windowMode == 1);
        }
    }
    // These follow even when the mode was refused; the result speaks of the mode alone.
    display.SetQualityLevel(quality, true);
    display.SetVSyncCount(vSync);
    display.SetAntiAliasing(AntiAliasingSamples(antiAliasing));
    display.SetAnisotropicMode(anisotropicFiltering);
    Log::Info("AppSettings: Applied Settings!");
    return accepted;
}
