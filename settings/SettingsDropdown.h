// Binds one dropdown to one settings kind: fills its options at first activation,
// shows the stored choice without taking that as the user's change, and hands every
// change the user makes to the settings record.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Dropdown.h"
#include "settings/AppSettings.h"
#include "settings/eSettingsType.h"

class SettingsDropdown : public Component {
public:
    Ref<AppSettings> settings;
    eSettingsType type = eSettingsType::WindowMode;
    Ref<Dropdown> dropdown;
    bool isSettingDefault = false;

    void OnStart() override;
    // Bound to the dropdown's value-changed event.
    void ChangeValue(int i);

private:
    void ShowStoredChoice();
};
