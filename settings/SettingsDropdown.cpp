/*
 * Connects the dropdown and the settings record in both directions. The options are filled before
 * the listener is added, and the stored choice is shown after it, so that first SetValue can reach
 * ChangeValue, where isSettingDefault keeps it from being written back. Later changes of the
 * record are shown without notifying, so they do not return as user changes.
 */
#include "settings/SettingsDropdown.h"

void SettingsDropdown::OnStart() {
    dropdown = GetComponent<Dropdown>();
    if (!dropdown || !settings) return;
    dropdown->ClearOptions();
    dropdown->AddOptions(settings->GetOptions(type));
    dropdown->onValueChanged.Add([this](int i) { ChangeValue(i); });
    ShowStoredChoice();
    Ref<SettingsDropdown> self(this);
    settings->onChoiceChanged.Add([self](eSettingsType changed) {
        if (!self || changed != self->type || !self->dropdown || !self->settings) return;
        int stored = 0;
        self->settings->GetOptionSetting(self->type, stored);
        if (stored >= 0 && stored < self->dropdown->OptionCount()) self->dropdown->SetValueWithoutNotify(stored);
    });
    if (type == eSettingsType::LibraryLocation) {
        // A cancelled folder dialog puts the earlier choice back on show.
        settings->onFolderChosen.Add([this](const std::string& path) {
            if (path.empty() && dropdown && settings)
                dropdown->SetValueWithoutNotify(settings->Data().hasCustomLibraryLocation);
        });
    }
}

void SettingsDropdown::ShowStoredChoice() {
    int stored = 0;
    settings->GetOptionSetting(type, stored);
    if (stored > 0 && stored < dropdown->OptionCount()) {
        isSettingDefault = true;
        dropdown->SetValue(stored);
        // Cleared here as well, in case SetValue raised no event: a flag left set would swallow
        // the user's next change.
        isSettingDefault = false;
    }
}

void SettingsDropdown::ChangeValue(int i) {
    if (isSettingDefault) {
        isSettingDefault = false;
        return;
    }
    if (settings) settings->SetOption(type, i);
}
