#include "app/SettingsScreen.h"

#include "app/LibraryScreens.h"
#include "app/ScreenKit.h"
#include "app/ScreenNavigator.h"
#include "platform/core/Scene.h"
#include "platform/dialog/FolderChooser.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/StackLayoutGroup.h"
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
constexpr float kColumnWidth = (kBoxWidth - 3 * Spacing::kMargin) / 2;
constexpr float kRowHeight = 56; // a control and the space under it
constexpr float kLineCount = 6;  // the longer column's rows
constexpr float kControl = 44;   // a control's height
constexpr float kLabelWidth = 170;

struct Row {
    const char* object; // the dropdown's name, for scripts
    const char* label;
    eSettingsType type;
    int column; // 0 at the left, 1 at the right; each column in the order listed
    bool desktopOnly;
};

// Display on the left, picture and motion on the right.
const std::vector<Row> kRows = {
    {"WindowModeSetting", "Window", eSettingsType::WindowMode, 0, true},
    {"ResolutionSetting", "Resolution", eSettingsType::Resolution, 0, true},
    {"VSyncSetting", "Vertical sync", eSettingsType::vSync, 0, false},
    {"QualitySetting", "Quality", eSettingsType::Quality, 0, false},
    {"AntiAliasingSetting", "Anti-aliasing", eSettingsType::AntiAliasing, 1, false},
    {"AnisotropicSetting", "Texture filtering", eSettingsType::AnisotropicFiltering, 1, false},
    {"Disable3DSetting", "3D background off", eSettingsType::Disable3D, 1, false},
    {"ReduceMotionSetting", "Reduce motion", eSettingsType::ReduceMotion, 1, false},
    {"DownloadSpeedSetting", "Download speed", eSettingsType::DownloadSpeed, 0, false},
    {"TextSizeSetting", "Text size", eSettingsType::TextSize, 1, false},
    {"HardwareDecodingSetting", "Hardware decoding", eSettingsType::HardwareDecoding, 1, false},
    {"VideoSizeCapSetting", "Largest video", eSettingsType::VideoSizeCap, 0, false},
};

// A row of a column: the setting's name, then its dropdown in the rest of the width.
SceneObject& BuildRow(ScreenKit& kit, SceneObject& column, AppSettings& settings, const Row& row) {
    SceneObject& holder = kit.Row(column, std::string(row.object) + " Row", Place::Size(0, kRowHeight), Spacing::kUnit,
                                  TextAnchor::UpperLeft)
                              .Object();
    kit.Label(holder, "Label", Place::Size(kLabelWidth, kControl), row.label, TypeSize::kBody, Palette::kQuiet, false,
              TextAnchor::MiddleLeft);
    Dropdown& dropdown = kit.Choice(holder, row.object, Place::Size(0, kControl));
    dropdown.Object().AddComponent<LayoutFill>();
    SettingsDropdown& binding = dropdown.Object().AddComponent<SettingsDropdown>();
    binding.settings = &settings;
    binding.type = row.type;
    return holder;
}

// The two columns of dropdown rows side by side; a row hidden where it does not
// apply closes its column up.
void BuildRows(ScreenKit& kit, SceneObject& box, AppSettings& settings, SettingsSupportHandler& support) {
    HorizontalLayoutGroup& lines = kit.Row(box, "Rows", Place::Size(0, kLineCount * kRowHeight), Spacing::kMargin,
                                           TextAnchor::UpperLeft);
    lines.childForceExpandAcross = true;
    SceneObject* columns[] = {&kit.Column(lines.Object(), "Display", Place::Size(kColumnWidth, 0), 0).Object(),
                              &kit.Column(lines.Object(), "Picture", Place::Size(kColumnWidth, 0), 0).Object()};
    for (const Row& row : kRows) {
        SceneObject& holder = BuildRow(kit, *columns[row.column], settings, row);
        if (row.desktopOnly) support.desktopOnly.push_back(&holder);
    }
}

// The library folder: what is stored, and the desktop's own dialog to change it.
SceneObject& BuildLibraryRow(ScreenKit& kit, SceneObject& box, AppSettings& settings) {
    SceneObject& row =
        kit.Column(box, "LibraryLocation Row", Place::Size(0, 20 + Spacing::kUnit + kControl), Spacing::kUnit).Object();
    kit.Label(row, "Label", Place::Size(0, 20), "Library folder", TypeSize::kBody, Palette::kQuiet);
    SceneObject& line = kit.Row(row, "Folder", Place::Size(0, kControl), Spacing::kButtonGap).Object();
    UiImage& shown = kit.Panel(line, "LocationBox", Place::Size(0, kControl), Palette::kSurface);
    shown.Object().AddComponent<LayoutFill>();
    Text& location = kit.Label(shown.Object(), "StorageLocation", Place::Fill(14, 0, 14, 0),
                               settings.Data().userSelectedLibraryLocation, TypeSize::kSmall, Palette::kText, false,
                               TextAnchor::MiddleLeft);
    settings.storageLocation = &location;
    Button& choose = kit.TextButton(line, "ChooseFolderButton", Place::Size(160, kControl), "Choose\xE2\x80\xA6");
    Button& reset = kit.TextButton(line, "DefaultFolderButton", Place::Size(116, kControl), "Default");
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
    // The heading, the rows, the library folder and, at the foot, the outcome of
    // Apply beside the actions, one under the other.
    SceneObject& box = kit.DialogBox(panel, kBoxWidth, kBoxHeight).Object();
    kit.Label(box, "Heading", Place::Size(0, 52), "Settings", TypeSize::kSection, Palette::kText, true);

    SettingsSupportHandler& support = panel.AddComponent<SettingsSupportHandler>();
    BuildRows(kit, box, settings, support);
    support.desktopOnly.push_back(&BuildLibraryRow(kit, box, settings));

    SceneObject& actions = kit.DialogActions(box, kControl).Object();
    settings.statusMessage = &kit.Label(actions, "SettingsMessage", Place::Size(0, kControl), "", TypeSize::kSmall,
                                        Palette::kDanger, false, TextAnchor::MiddleLeft);
    settings.statusMessage->Object().AddComponent<LayoutFill>();
    Button& back = kit.TextButton(actions, "SettingsBackButton", Place::Size(110, kControl), "Back");
    Button& apply = kit.TextButton(actions, "ApplySettingsButton", Place::Size(130, kControl), "Apply", true);
    back.Object().AddComponent<InputBinding>().button = &back;
    // The first setting; on systems without the window rows, the first control left.
    if (SceneObject* first = box.FindDescendant("WindowModeSetting"))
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
