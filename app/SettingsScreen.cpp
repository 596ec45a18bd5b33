#include "app/SettingsScreen.h"

#include "app/LibraryScreens.h"
#include "app/ScreenKit.h"
#include "app/ScreenNavigator.h"
#include "platform/core/Scene.h"
#include "platform/dialog/FolderChooser.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"
#include "service/OVRA_ServiceLayer.h"
#include "settings/SettingsDropdown.h"
#include "settings/SettingsSupportHandler.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"

#include <vector>

namespace {
constexpr float kBoxWidth = 880;
constexpr float kBoxHeight = 624;
constexpr float kPad = 32;
constexpr float kRowTop = 84;
constexpr float kRowHeight = 56; // six lines above the library folder
constexpr float kColumnWidth = (kBoxWidth - 3 * kPad) / 2;

struct Row {
    const char* object; // the dropdown's name, for scripts
    const char* label;
    eSettingsType type;
    int column, line;
    bool desktopOnly;
};

// Display on the left, picture and motion on the right.
const std::vector<Row> kRows = {
    {"WindowModeSetting", "Window", eSettingsType::WindowMode, 0, 0, true},
    {"ResolutionSetting", "Resolution", eSettingsType::Resolution, 0, 1, true},
    {"VSyncSetting", "Vertical sync", eSettingsType::vSync, 0, 2, false},
    {"QualitySetting", "Quality", eSettingsType::Quality, 0, 3, false},
    {"AntiAliasingSetting", "Anti-aliasing", eSettingsType::AntiAliasing, 1, 0, false},
    {"AnisotropicSetting", "Texture filtering", eSettingsType::AnisotropicFiltering, 1, 1, false},
    {"Disable3DSetting", "3D background off", eSettingsType::Disable3D, 1, 2, false},
    {"ReduceMotionSetting", "Reduce motion", eSettingsType::ReduceMotion, 1, 3, false},
    {"DownloadSpeedSetting", "Download speed", eSettingsType::DownloadSpeed, 0, 4, false},
    {"TextSizeSetting", "Text size", eSettingsType::TextSize, 1, 4, false},
    {"HardwareDecodingSetting", "Hardware decoding", eSettingsType::HardwareDecoding, 1, 5, false},
    {"VideoSizeCapSetting", "Largest video", eSettingsType::VideoSizeCap, 0, 5, false},
};
constexpr int kLines = 6;

float ColumnX(int column) { return kPad + column * (kColumnWidth + kPad); }

SceneObject& BuildRow(ScreenKit& kit, SceneObject& box, AppSettings& settings, const Row& row) {
    const float x = ColumnX(row.column);
    const float y = kRowTop + row.line * kRowHeight;
    SceneObject& holder = kit.Object(box, std::string(row.object) + " Row", Place::TopLeft(x, y, kColumnWidth, 56));
    kit.Label(holder, "Label", Place::TopLeft(0, 0, 170, 44), row.label, TypeSize::kBody, Palette::kQuiet, false,
              TextAnchor::MiddleLeft);
    Dropdown& dropdown = kit.Choice(holder, row.object, Place::TopRight(0, 0, kColumnWidth - 176, 44));
    SettingsDropdown& binding = dropdown.Object().AddComponent<SettingsDropdown>();
    binding.settings = &settings;
    binding.type = row.type;
    return holder;
}

// The library folder: what is stored, and the desktop's own dialog to change it.
SceneObject& BuildLibraryRow(ScreenKit& kit, SceneObject& box, AppSettings& settings) {
    const float y = kRowTop + kLines * kRowHeight + 8;
    SceneObject& row = kit.Object(box, "LibraryLocation Row", Place::TopBand(y, 84, kPad, kPad));
    kit.Label(row, "Label", Place::TopLeft(0, 0, 300, 20), "Library folder", TypeSize::kBody, Palette::kQuiet);
    UiImage& shown = kit.Panel(row, "LocationBox", Place::TopBand(28, 44, 0, 300), Palette::kSurface);
    Text& location = kit.Label(shown.Object(), "StorageLocation", Place::Fill(14, 0, 14, 0),
                               settings.Data().userSelectedLibraryLocation, TypeSize::kSmall, Palette::kText, false,
                               TextAnchor::MiddleLeft);
    settings.storageLocation = &location;
    Button& choose = kit.TextButton(row, "ChooseFolderButton", Place::TopRight(128, 28, 160, 44), "Choose\xE2\x80\xA6");
    Button& reset = kit.TextButton(row, "DefaultFolderButton", Place::TopRight(0, 28, 116, 44), "Default");
    Ref<AppSettings> self(settings);
    choose.onClick.Add([self] {
        if (self) self->SetOption(eSettingsType::LibraryLocation, 1);
    });
    reset.onClick.Add([self] {
        if (self) self->SetOption(eSettingsType::LibraryLocation, 0);
    });
    return row;
}
} // namespace

SettingsScreen SettingsScreen::Build(Scene& scene, LibraryScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer) {
    ScreenKit kit(scene);
    SettingsScreen screen;
    SceneObject& root = screens.canvas->Object();

    // The record is loaded (and the display set) when this component is created,
    // before the first frame; the rows read it at their first activation.
    SceneObject& owner = scene.CreateObject("Settings");
    AppSettings& settings = owner.AddComponent<AppSettings>([&](AppSettings& s) { s.serviceLayer = &serviceLayer; });
    screen.settings = &settings;

    UiImage& dim = kit.Panel(root, "SettingsPanel", Place::Fill(), Palette::kDim);
    SceneObject& panel = dim.Object();
    screen.menu = &kit.Menu(panel, false);
    SceneObject& box =
        kit.Panel(panel, "Box", Place::Centre(kBoxWidth, kBoxHeight), Color::FromBytes(0x0E, 0x14, 0x22)).Object();
    kit.Label(box, "Heading", Place::TopLeft(kPad, 28, 400, 34), "Settings", TypeSize::kSection, Palette::kText, true);

    SettingsSupportHandler& support = panel.AddComponent<SettingsSupportHandler>();
    for (const Row& row : kRows) {
        SceneObject& holder = BuildRow(kit, box, settings, row);
        if (row.desktopOnly) support.desktopOnly.push_back(&holder);
    }
    support.desktopOnly.push_back(&BuildLibraryRow(kit, box, settings));

    settings.statusMessage = &kit.Label(box, "SettingsMessage", Place::BottomLeft(kPad, 36, 480, 36), "",
                                        TypeSize::kSmall, Palette::kDanger, false, TextAnchor::MiddleLeft);
    Button& back = kit.TextButton(box, "SettingsBackButton", Place::BottomRight(kPad + 130 + 12, 28, 110, 44), "Back");
    Button& apply = kit.TextButton(box, "ApplySettingsButton", Place::BottomRight(kPad, 28, 130, 44), "Apply", true);
    back.Object().AddComponent<InputBinding>().button = &back;
    // The first setting; on systems without the window rows, the first control left.
    if (SceneObject* first = box.FindDescendant("WindowModeSetting Row/WindowModeSetting"))
        panel.AddComponent<EnableSelection>().defaultSelection = first;

    Ref<AppSettings> self(settings);
    Ref<MenuEventHandler> menu(screen.menu);
    apply.onClick.Add([self] {
        if (self) self->ApplyOptions();
    });
    back.onClick.Add([menu] {
        if (menu) menu->_DisableMenu();
    });

    if (screens.topBarActions) {
        Button& open = screens.AddTopBarButton(kit, "SettingsButton", "Settings", 104);
        open.onClick.Add([menu] {
            if (menu) menu->_EnableMenu();
        });
    }
    if (ScreenNavigator* navigator = screens.Navigator())
        navigator->AddScreen("settings", *screen.menu, [menu] {
            if (menu) menu->_DisableMenu();
        });
    return screen;
}
