// Owns the one settings record: loads it at creation (applying it, or on the very
// first start recording the display's state), gives the settings screen its option
// texts and current choices, takes the user's choices into the record, and applies
// and stores the record when the user confirms. The 3D-off and reduce-motion
// choices are read from the record every frame by their readers, so they show at
// once; everything else reaches the display only through ApplyOptions.
#pragma once

#include "platform/core/CallbackList.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TaskHandle.h"
#include "platform/ui/Text.h"
#include "service/OVRA_ServiceLayer.h"
#include "settings/AppSettingsData.h"
#include "settings/eSettingsType.h"

#include <string>
#include <vector>

class AppSettings : public Component {
public:
    // Scene settings.
    Ref<Text> storageLocation;
    // Where the storage root is read from; without it, the platform's data folder.
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    // Shown on the settings screen when the display refused a mode (may be absent).
    Ref<Text> statusMessage;
    // The status line's colours: a problem, and a confirmation ("Settings applied.").
    Color problemColor = Color::FromBytes(0xF8, 0x71, 0x71);
    Color confirmedColor = Color::FromBytes(0x34, 0xD3, 0x99);

    AppSettingsData data;

    const AppSettingsData& Data() const { return data; }

    std::vector<std::string> GetOptions(eSettingsType type) const;
    void GetOptionSetting(eSettingsType type, int& i) const;
    void GetOptionSetting(eSettingsType type, std::string& str) const;
    void SetOption(eSettingsType type, int i);
    void ApplyOptions();

    // Runs with the chosen folder, or "" when the chooser was cancelled or failed (the
    // earlier location choice is then back in the record).
    CallbackList<const std::string&> onFolderChosen;
    bool IsChoosingFolder() const { return chooser.IsRunning(); }

    void OnCreate() override;
    void OnUpdate() override;

    // Runs when the record's choice of a kind changed other than through its
    // dropdown (full screen switched by a key; a press refused while a folder
    // dialog is open), so the dropdown shows the record again.
    CallbackList<eSettingsType> onChoiceChanged;

    static constexpr const char* kAppliedText = "Settings applied.";
    static constexpr const char* kRefusedText = "The display refused that mode; the previous one is back.";
    static constexpr const char* kSaveFailedText = "The settings could not be saved.";

    static constexpr const char* kChooserTitle = "Select Loacation: ";

private:
    std::string StorageRoot() const;
    void ShowLocation(const std::string& text);
    void ShowStatus(const std::string& text, bool warning);
    void ApplyDownloadSpeed();
    void ApplyVideoSizeCap();
    void ApplyTextSize();
    Task<> ChooseFolderRoutine();

    TaskHandle chooser;
    std::int32_t locationBeforeChoice = 0;
    bool seenFullScreen = false;
};
