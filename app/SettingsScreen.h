// The settings screen: a panel over the main menu with a dropdown for each display
// and presentation setting, the library folder with its chooser, apply and back.
// Display choices reach the window on apply; the 3D background and reduce-motion
// choices show at once (their readers poll the record). Reached from the main
// menu's "SettingsButton"; "Cancel" goes back without applying.
#pragma once

#include "platform/core/Ref.h"
#include "settings/AppSettings.h"
#include "support/MenuEventHandler.h"

class Scene;
struct LibraryScreens;

namespace OVRA {
class OVRA_ServiceLayer;
}

struct SettingsScreen {
    Ref<AppSettings> settings;
    Ref<MenuEventHandler> menu;

    // Builds the screen beside the library's and puts the settings button in the
    // main menu's top bar.
    static SettingsScreen Build(Scene& scene, LibraryScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer);
};
