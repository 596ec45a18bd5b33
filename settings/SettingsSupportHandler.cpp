/*
 * Compares the display's device type once at start and switches each non-null listed object
 * accordingly.
 */
#include "settings/SettingsSupportHandler.h"

#include "platform/render/Screen.h"

void SettingsSupportHandler::OnStart() {
    const bool desktop = Screen::GetDisplay().DeviceType() == DeviceKind::Desktop;
    for (Ref<SceneObject>& object : desktopOnly) {
        if (object) object->SetActive(desktop);
    }
}
