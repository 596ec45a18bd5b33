/*
 * Shows and hides a panel of key descriptions over the other screens. Build lays the panel out
 * once from the two row tables and leaves it hidden; OnUpdate then opens or closes it as the keys
 * ask. Open registers a modal overlay and stops the event system's navigation, and Close undoes
 * both. The `open` flag keeps the two paired, whichever of the keys, disabling or destruction ends
 * the help.
 */
#include "app/KeyHelp.h"

#include "app/ScreenKit.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/input/TextEntryFocus.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/ModalOverlay.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiImage.h"

namespace {
constexpr float kPanelWidth = 520;
// In canvas units, of which the screen's height is 720. The 20 rows take 380; with two headings of
// 30, the title of 40 and the padding the card comes to 528, before any spacing, which bounds how
// many rows can be added.
constexpr float kRowHeight = 19;
constexpr float kHeadingHeight = 30;
constexpr float kPadding = 24;
// Of the panel's 520, the padding leaves 472, so the descriptions get 302 beside the keys.
constexpr float kKeysWidth = 170;

// A heading, then one line per row: the keys in bold, what they do beside them.
void AddSection(ScreenKit& kit, SceneObject& panel, const char* heading, const std::vector<KeyHelpRow>& rows) {
    kit.Label(panel, std::string(heading) + " heading", Place::Size(0, kHeadingHeight), heading, TypeSize::kBody,
              Palette::kAccent, true, TextAnchor::MiddleLeft);
    for (const KeyHelpRow& row : rows) {
        SceneObject& line = kit.Row(panel, std::string("Row ") + row.keys, Place::Size(0, kRowHeight), 0).Object();
        // The labels are made with no height of their own and take the row's through this.
        line.GetComponent<HorizontalLayoutGroup>()->childForceExpandAcross = true;
        kit.Label(line, std::string("Keys ") + row.keys, Place::Size(kKeysWidth, 0), row.keys, TypeSize::kSmall,
                  Palette::kText, true, TextAnchor::MiddleLeft);
        // Made with no width: the fill component gives it what the keys' column leaves.
        kit.Label(line, std::string("Does ") + row.keys, Place::Size(0, 0), row.action, TypeSize::kSmall,
                  Palette::kQuiet, false, TextAnchor::MiddleLeft)
            .Object()
            .AddComponent<LayoutFill>();
    }
}
} // namespace

// Built on the first call and kept, so the returned reference stays valid. The rows are only text
// and bind nothing: a key that changes needs its row changed too.
const std::vector<KeyHelpRow>& KeyHelp::PlayerRows() {
    static const std::vector<KeyHelpRow> kRows = {
        {"Space", "pause and play"},
        {"Left / Right", "5 s back / on (controls hidden, or the time slider)"},
        {"Shift+Left / Right", "30 s back / on"},
        {"PageDown / PageUp", "10 s back / on"},
        {"Home", "the start"},
        {"End", "the last 5 s"},
        {", / .", "one frame back / on, while paused"},
        {"[ / ]", "slower / faster (0.5x to 3x)"},
        {"J / L (held)", "step back / play faster"},
        {"9 / 0, wheel", "volume down / up"},
        {"M", "sound off and on"},
        {"F, F11", "full screen"},
        {"Escape", "close the player"},
    };
    return kRows;
}

const std::vector<KeyHelpRow>& KeyHelp::MenuRows() {
    static const std::vector<KeyHelpRow> kRows = {
        {"Arrows", "move between controls"},
        {"Tab / Shift+Tab", "next / previous control"},
        {"Return", "press"},
        {"Escape", "back"},
        {"I / K", "scroll a list"},
        {"F11", "full screen"},
        {"? or F1", "this help (Escape closes it)"},
    };
    return kRows;
}

KeyHelp& KeyHelp::Build(Scene& scene) {
    SceneObject& root = scene.CreateObject("Key Help Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Canvas>().sortingOrder = 40; // over the player (20), under the focus ring
    CanvasScaler& scaler = root.AddComponent<CanvasScaler>();
    scaler.uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    scaler.referenceResolution = {1280, 720};
    scaler.matchWidthOrHeight = 1;

    // The card is a column as high as its lines, centred on the dimmed screen.
    ScreenKit kit(scene);
    UiImage& dim = kit.Panel(root, "KeyHelp", Place::Fill(), Palette::kDim);
    UiImage& card = kit.Panel(dim.Object(), "Panel", Place::Centre(kPanelWidth, 0), Palette::kPanel);
    auto& column = card.Object().AddComponent<VerticalLayoutGroup>();
    column.padding = {kPadding, kPadding, kPadding, kPadding};
    card.Object().AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    kit.Label(card.Object(), "Title", Place::Size(0, 40), "Keys", TypeSize::kSection, Palette::kText, true,
              TextAnchor::MiddleLeft);
    AddSection(kit, card.Object(), "Player", PlayerRows());
    AddSection(kit, card.Object(), "Menus", MenuRows());
    // Only the dimmed panel is switched off. The component sits on the root, which stays active so
    // that OnUpdate can notice the key that opens the help.
    dim.Object().SetActive(false);

    KeyHelp& help = root.AddComponent<KeyHelp>();
    help.panel = &dim.Object();
    return help;
}

// F1, or `?` as typed (whichever key makes it on the keyboard's layout), unless a
// field has the keyboard.
bool KeyHelp::AskedForHelp() {
    // Tested before the text field check, so F1 works while a field is being edited, as it types
    // no character.
    if (Input::GetKeyDown("f1")) return true;
    if (TextEntryFocus::Active()) return false;
    // A press may show up both as a key and as text; joined in one answer, the two toggle the help
    // once in that update.
    return Input::GetKeyDown("?") || Input::TextEntered().find('?') != std::string::npos;
}

void KeyHelp::OnUpdate() {
    // Cancel is read only while the help is open. The return keeps a help key pressed in the same
    // update from opening it again.
    if (open && Input::GetButtonDown("Cancel")) {
        Close();
        return;
    }
    if (AskedForHelp()) open ? Close() : Open();
}

// The guard matters: a second Open would save the navigation setting as already switched off, and
// Close would then leave it off for good.
void KeyHelp::Open() {
    if (open) return;
    open = true;
    // Registered under this component's pointer, the same one Close passes.
    ModalOverlay::Open(this);
    if (EventSystem* events = EventSystem::Current()) {
        navigationBefore = events->sendNavigationEvents;
        events->sendNavigationEvents = false;
    }
    if (SceneObject* shown = panel.Get()) shown->SetActive(true);
}

// Does nothing when already closed, so the calls from OnDisable and OnDestroy cannot overwrite a
// navigation setting that this help did not change.
void KeyHelp::Close() {
    if (!open) return;
    open = false;
    ModalOverlay::Close(this);
    // Puts back the saved value rather than true, so navigation that was off before the help
    // opened stays off.
    if (EventSystem* events = EventSystem::Current()) events->sendNavigationEvents = navigationBefore;
    if (SceneObject* shown = panel.Get()) shown->SetActive(false);
}

// Once disabled, the component could no longer close itself from OnUpdate, and the overlay and the
// stopped navigation would remain.
void KeyHelp::OnDisable() { Close(); }

// Covers destruction while still open; after an earlier OnDisable it finds the flag cleared and
// returns.
void KeyHelp::OnDestroy() { Close(); }
