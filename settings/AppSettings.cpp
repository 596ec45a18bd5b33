/*
 * Stands between the settings screen, the settings record and the display. At creation the stored
 * record is loaded and applied, or on a first start filled from the display and saved. Choices
 * then go into the record by list index; speed, text size and video cap also take effect at once,
 * while the display's mode and quality settings wait for ApplyOptions, which applies and saves the
 * record. The chosen folder travels through the location text, from where ApplyOptions takes it. A
 * folder dialog runs as a task beside the frames.
 */
#include "settings/AppSettings.h"

#include "platform/core/Log.h"
#include "platform/core/Platform.h"
#include "platform/core/Waits.h"
#include "platform/dialog/FolderChooser.h"
#include "platform/net/Http.h"
#include "platform/render/Screen.h"
#include "service/OVRA_ServiceLayer.h"

#include <memory>

void AppSettings::OnCreate() {
    Display& display = Screen::GetDisplay();
    Log::Info(std::string("Platform: ") + Display::DeviceTypeName(display.DeviceType()));
    data = AppSettingsData();
    data.Load();
    // Reset sets firstRun to 1 and a missing key loads as 0, so 1 means that settings were stored
    // before.
    if (data.firstRun == 1) {
        if (!data.Apply(display, Platform::IsMobile())) ShowStatus("The display refused the stored mode", true);
    } else {
        data.Reset(display, StorageRoot());
        if (!data.Save()) ShowStatus(kSaveFailedText, true);
    }
    // Read after Apply, so OnUpdate does not take a mode change made there for a switch from
    // outside.
    seenFullScreen = display.IsFullScreen();
    // The screen shows the stored folder from the start, so an apply without a new
    // choice stores what the user saw.
    ShowLocation(data.userSelectedLibraryLocation);
    // The record's own Apply does not cover these three, so both branches above need them here.
    ApplyDownloadSpeed();
    ApplyVideoSizeCap();
    ApplyTextSize();
    Log::Info(std::to_string(display.QualityLevel()));
}

// A text's place in its list is the number the record stores, so the order must match
// AppSettingsData: place 3 of the download speeds, "5 MB/s", is the choice DownloadSpeedLimit maps
// to 5'000'000.
std::vector<std::string> AppSettings::GetOptions(eSettingsType type) const {
    switch (type) {
    case eSettingsType::WindowMode: return {"Windowed", "Fullscreen"};
    case eSettingsType::vSync: return {"Off", "Every Frame", "Every Other Frame"};
    case eSettingsType::Quality: return {"Low", "High", "Best"};
    case eSettingsType::Resolution: {
        std::vector<std::string> texts;
        // Apply indexes the same list from the display, so no mode may be left out or sorted here.
        for (const Resolution& mode : Screen::GetDisplay().SupportedResolutions()) texts.push_back(mode.ToString());
        return texts;
    }
    case eSettingsType::AntiAliasing: return {"Off", "2x", "4x", "8x"};
    case eSettingsType::AnisotropicFiltering: return {"Off", "Low", "High"};
    case eSettingsType::Disable3D: return {"Off", "On"};
    case eSettingsType::ReduceMotion: return {"Off", "On"};
    case eSettingsType::LibraryLocation: return {"Default", "Custom"};
    case eSettingsType::DownloadSpeed: return {"Unlimited", "1 MB/s", "2 MB/s", "5 MB/s", "10 MB/s"};
    case eSettingsType::TextSize: return {"Small", "Normal", "Large", "Larger"};
    case eSettingsType::HardwareDecoding: return {"Auto", "Off"};
    case eSettingsType::VideoSizeCap: return {"4 GiB", "8 GiB", "16 GiB", "64 GiB", "256 GiB"};
    }
    return {};
}

void AppSettings::GetOptionSetting(eSettingsType type, int& i) const {
    switch (type) {
    case eSettingsType::WindowMode: i = data.windowMode; return;
    case eSettingsType::vSync: i = data.vSync; return;
    case eSettingsType::Quality: i = data.quality; return;
    case eSettingsType::Resolution: i = data.resolution; return;
    case eSettingsType::AntiAliasing: i = data.antiAliasing; return;
    case eSettingsType::AnisotropicFiltering: i = data.anisotropicFiltering; return;
    case eSettingsType::Disable3D: i = data.disable3D; return;
    case eSettingsType::ReduceMotion: i = data.reduceMotion; return;
    case eSettingsType::LibraryLocation: i = data.hasCustomLibraryLocation; return;
    case eSettingsType::DownloadSpeed: i = data.downloadSpeed; return;
    case eSettingsType::TextSize: i = data.textSize; return;
    case eSettingsType::HardwareDecoding: i = data.hardwareDecoding; return;
    case eSettingsType::VideoSizeCap: i = data.videoSizeCap; return;
    }
    i = -1;
}

void AppSettings::GetOptionSetting(eSettingsType type, std::string& str) const {
    str = type == eSettingsType::LibraryLocation ? data.userSelectedLibraryLocation : std::string();
}

// Nothing is saved here; a choice reaches the store with the next ApplyOptions.
void AppSettings::SetOption(eSettingsType type, int i) {
    switch (type) {
    case eSettingsType::WindowMode: data.windowMode = i; return;
    case eSettingsType::vSync: data.vSync = i; return;
    case eSettingsType::Quality: data.quality = i; return;
    case eSettingsType::Resolution: data.resolution = i; return;
    case eSettingsType::AntiAliasing: data.antiAliasing = i; return;
    case eSettingsType::AnisotropicFiltering: data.anisotropicFiltering = i; return;
    case eSettingsType::Disable3D: data.disable3D = i; return;
    case eSettingsType::ReduceMotion: data.reduceMotion = i; return;
    case eSettingsType::TextSize:
        if (!AppSettingsData::TextScale(i)) return;
        data.textSize = i;
        ApplyTextSize();
        return;
    case eSettingsType::HardwareDecoding:
        if (i == 0 || i == 1) data.hardwareDecoding = i;
        return;
    case eSettingsType::VideoSizeCap:
        if (!AppSettingsData::VideoSizeCapBytes(i)) return;
        data.videoSizeCap = i;
        ApplyVideoSizeCap();
        return;
    case eSettingsType::DownloadSpeed:
        // Tests whether the optional holds a value, not the number in it: choice 0 gives 0 bytes,
        // meaning unlimited, and is accepted, while 5 is refused.
        if (!AppSettingsData::DownloadSpeedLimit(i)) return;
        data.downloadSpeed = i;
        ApplyDownloadSpeed();
        return;
    case eSettingsType::LibraryLocation:
        // One dialog at a time: its answer is what the user is choosing now.
        if (chooser.IsRunning()) {
            Log::Info("AppSettings: a folder dialog is open; the press waits for its answer");
            onChoiceChanged.Run(eSettingsType::LibraryLocation);
            return;
        }
        // Kept only once no dialog is running. Were it set on a press during an open dialog, the
        // pending 1 would replace the choice that a cancel has to bring back.
        locationBeforeChoice = data.hasCustomLibraryLocation;
        data.hasCustomLibraryLocation = i;
        if (i == 1) {
            // The dialog answers later; the frame goes on meanwhile.
            StopTask(chooser);
            chooser = StartTask(ChooseFolderRoutine(), "ChooseFolderRoutine");
        } else {
            StopTask(chooser);
            // Only the text changes; ApplyOptions copies it into the record.
            ShowLocation(StorageRoot());
        }
        return;
    }
}

void AppSettings::ApplyOptions() {
    // Without the text widget the record keeps the folder it already has.
    if (storageLocation) data.userSelectedLibraryLocation = storageLocation->GetText();
    Display& display = Screen::GetDisplay();
    const bool accepted = data.Apply(display, Platform::IsMobile());
    seenFullScreen = display.IsFullScreen();
    const bool saved = data.Save();
    if (!saved)
        ShowStatus(accepted ? kSaveFailedText : std::string(kRefusedText) + " " + kSaveFailedText, true);
    else if (!accepted)
        ShowStatus(kRefusedText, true);
    else
        ShowStatus(kAppliedText, false);
}

// Full screen switched from outside the screen (F11, the player's F): the record and
// the screen follow, so a later Apply keeps it.
void AppSettings::OnUpdate() {
    const bool full = Screen::GetDisplay().IsFullScreen();
    // Compares with the last seen state, not with the record: a window mode chosen but not yet
    // applied differs from the display and must not be overwritten each frame.
    if (full == seenFullScreen) return;
    seenFullScreen = full;
    // Fullscreen may already be chosen when F11 is pressed; the record then holds the right choice
    // and no callback is needed.
    if (data.windowMode == (full ? 1 : 0)) return;
    data.windowMode = full ? 1 : 0;
    onChoiceChanged.Run(eSettingsType::WindowMode);
}

Task<> AppSettings::ChooseFolderRoutine() {
    std::shared_ptr<FolderChoice> choice = FolderChooser::Installed().Choose(kChooserTitle, "");
    // The lambda holds its own share of the choice, and the routine sleeps here until the dialog
    // has answered.
    co_await WaitUntil([choice] { return choice->IsDone(); }, "folder chooser");
    // The chosen text is shown as the dialog gave it; it is only ever displayed and
    // stored, never used as a path by the client.
    const std::string chosen = choice->Path();
    if (!choice->Error().empty()) Log::Warning("Folder chooser: " + choice->Error());
    if (chosen.empty()) {
        // A cancelled dialog changes nothing: the earlier choice comes back.
        data.hasCustomLibraryLocation = locationBeforeChoice;
    } else {
        ShowLocation(chosen);
    }
    // Runs last, so listeners find the earlier choice restored or the new folder shown.
    onFolderChosen.Run(chosen);
}

// The cap reaches the HTTP client, which applies it to the running download too.
void AppSettings::ApplyDownloadSpeed() {
    const std::uint64_t limit = AppSettingsData::DownloadSpeedLimit(data.downloadSpeed).value_or(0);
    Http::SetReceiveLimit(limit);
    // The limit counts decimal megabytes, so 5'000'000 is logged as 5.
    if (limit > 0) Log::Info("AppSettings: downloads limited to " + std::to_string(limit / 1'000'000) + " MB/s");
}

// The next video fetched is held to it; one under way keeps the cap it began with.
void AppSettings::ApplyVideoSizeCap() {
    const std::uint64_t cap =
        AppSettingsData::VideoSizeCapBytes(data.videoSizeCap).value_or(OVRA::CourseDownloads::kDefaultMaxVideoBytes);
    if (serviceLayer) serviceLayer->maxVideoBytes = cap;
    // Shifting by 30 divides by one GiB: 17'179'869'184 gives 16.
    Log::Info("AppSettings: a video may have at most " + std::to_string(cap >> 30) + " GiB");
}

// Every screen grows or shrinks at once, on top of the desktop's own scale.
void AppSettings::ApplyTextSize() {
    Screen::GetDisplay().SetTextScale(AppSettingsData::TextScale(data.textSize).value_or(1.0f));
}

std::string AppSettings::StorageRoot() const {
    if (serviceLayer) return serviceLayer->baseURL;
    return Platform::PersistentDataPath();
}

void AppSettings::ShowLocation(const std::string& text) {
    if (storageLocation) storageLocation->SetText(text);
}

void AppSettings::ShowStatus(const std::string& text, bool warning) {
    // Logged before the widget is looked for, so a problem leaves a trace even without a status
    // line.
    if (warning && !text.empty()) Log::Warning("AppSettings: " + text);
    if (!statusMessage) return;
    statusMessage->SetText(text);
    statusMessage->SetColor(warning ? problemColor : confirmedColor);
}
