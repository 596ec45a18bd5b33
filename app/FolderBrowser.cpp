/*
 * Asks the user for a folder and hands the answer back through a shared FolderChoice. Build makes
 * the panel once and wires its buttons; Choose then stores a new pending choice, opens a starting
 * folder and enables the menu. Each move, by an entry or by Up, goes through Open, which sets the
 * current folder and has FillList replace the entries with buttons for its subfolders. Accept and
 * Cancel both end in Finish, which answers the pending choice, forgets it and disables the menu.
 */
#include "app/FolderBrowser.h"

#include "app/ScreenKit.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/RectMask.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/StackLayoutGroup.h"
#include "platform/ui/UiImage.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {
// An unset or empty HOME gives the root, so Choose has a folder to open in either case.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}
} // namespace

// Errors end the listing or skip an entry instead of throwing, so a folder that cannot be read
// gives an empty list. A symbolic link to a folder counts as a folder, because is_directory
// follows links.
std::vector<std::string> FolderBrowser::Subfolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator
             it(folder, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        // Kept apart from the loop's own error code: an entry whose type cannot be read is
        // skipped, while a failure in `error` would end the whole listing.
        std::error_code kind;
        if (!it->is_directory(kind) || kind) continue;
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        names.push_back(std::move(name));
        // Only folders that passed the tests above count towards the limit, and it is reached in
        // the order the directory yields them, before sorting.
        if (names.size() >= kMaxEntries) break;
    }
    // Plain byte order: "Zoo" comes before "apple".
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<FolderChoice> FolderBrowser::Choose(const std::string& title, const std::string& initialFolder) {
    if (pending) pending->Finish("");
    // Must be set before Open, since FillList moves the selection to the first entry only while a
    // question is pending.
    pending = std::make_shared<FolderChoice>();
    if (heading) heading->SetText(title);
    std::error_code error;
    // With the error code, a starting folder that is missing or cannot be examined leads to the
    // home folder rather than an exception.
    Open(!initialFolder.empty() && std::filesystem::is_directory(initialFolder, error) ? initialFolder : HomeFolder());
    // Enabled after the list is filled, so the default selection already points into the new
    // entries.
    if (menu) menu->_EnableMenu();
    return pending;
}

// Resolves links and dots, so "/srv/media/../music" is shown as "/srv/music"; if that fails the
// path is kept as given. Up, Accept and the entries' targets all build on the result.
void FolderBrowser::Open(const std::string& folder) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::weakly_canonical(folder, error);
    current = error ? folder : path.string();
    if (location) location->SetText(current);
    FillList();
}

// From "/srv/media" this opens "/srv". The root is its own parent, so Up there lists the root
// again; the empty case arises only for a path without a parent part.
void FolderBrowser::Up() {
    std::filesystem::path parent = std::filesystem::path(current).parent_path();
    Open(parent.empty() ? "/" : parent.string());
}

void FolderBrowser::Accept() { Finish(current); }
void FolderBrowser::Cancel() { Finish(""); }

// Forgetting the choice after answering it means a second press sends no second answer. The caller
// still holds the choice through the pointer Choose returned.
void FolderBrowser::Finish(const std::string& path) {
    if (pending) pending->Finish(path);
    pending.reset();
    if (menu) menu->_DisableMenu();
}

// One button per folder; pressing it opens the folder. The first one is selected,
// so the keyboard starts in the list.
void FolderBrowser::FillList() {
    if (!list) return;
    Scene& scene = GetScene();
    // A press on an entry lands here from that entry's own click: the old entries go
    // at the end of the frame, hidden at once so the layout skips them.
    for (const auto& child : std::vector(list->Children())) {
        child->SetActive(false);
        scene.Destroy(*child);
    }
    ScreenKit kit(scene);
    Ref<FolderBrowser> self(this);
    Button* first = nullptr;
    for (const std::string& name : Subfolders(current)) {
        Button& entry = kit.TextButton(*list, "Folder " + name, Place::TopBand(0, 40), name);
        if (Text* label = entry.Object().GetComponentInChildren<Text>()) label->alignment = TextAnchor::MiddleLeft;
        // Worked out now and copied into the handler, because `current` changes with the next Open
        // and `name` lives only as long as this loop.
        const std::string target = (std::filesystem::path(current) / name).string();
        entry.onClick.Add([self, target] {
            if (self) self->Open(target);
        });
        if (!first) first = &entry;
    }
    // The view outlives its entries, so the scroll position is set anew for each listing.
    if (view) view->SetVerticalNormalizedPosition(1);
    if (EnableSelection* selection = GetComponent<EnableSelection>())
        selection->defaultSelection = first ? &first->Object() : Object().FindDescendant("FolderUpButton");
    // Without a pending question the focus is left alone.
    if (EventSystem* events = EventSystem::Current(); events && first && pending)
        events->SetSelectedSceneObject(&first->Object());
}

FolderBrowser& FolderBrowser::Build(Scene& scene, SceneObject& root) {
    ScreenKit kit(scene);
    UiImage& dim = kit.Panel(root, "FolderBrowser", Place::Fill(), Palette::kDim);
    SceneObject& panel = dim.Object();
    FolderBrowser& browser = panel.AddComponent<FolderBrowser>();
    browser.menu = &kit.Menu(panel, false);
    // The heading, the folder shown, its subfolders (the room left) and the actions.
    SceneObject& box = kit.DialogBox(panel, 600, 500).Object();
    browser.heading = &kit.Label(box, "Heading", Place::Size(0, 30), "", TypeSize::kSection, Palette::kText, true);
    browser.location = &kit.Label(box, "FolderPath", Place::Size(0, 22), "", TypeSize::kSmall, Palette::kQuiet);

    SceneObject& viewObject = kit.Object(box, "FolderList", Place::Fill());
    viewObject.AddComponent<LayoutFill>();
    viewObject.AddComponent<RectMask>();
    viewObject.AddComponent<UiImage>().color = Palette::kSurface;
    ScrollRect& view = viewObject.AddComponent<ScrollRect>();
    view.horizontal = false;
    view.scrollSensitivity = 40;
    SceneObject& content = kit.Object(viewObject, "Entries", Place::TopBand(0, 0));
    VerticalLayoutGroup& layout = content.AddComponent<VerticalLayoutGroup>();
    layout.spacing = 4;
    layout.padding.top = layout.padding.bottom = 6;
    layout.padding.left = layout.padding.right = 6;
    // The content starts with no height and grows with its entries: ten of 40, nine gaps of 4 and
    // the padding of 12 make 448 to scroll through.
    content.AddComponent<ContentSizeFitter>().verticalFit = FitMode::PreferredSize;
    view.content = content.GetComponent<RectTransform>();
    browser.view = &view;
    browser.list = &content;

    Ref<FolderBrowser> self(browser);
    SceneObject& actions = kit.Row(box, "Actions", Place::Size(0, 44), Spacing::kButtonGap).Object();
    Button& up = kit.TextButton(actions, "FolderUpButton", Place::Size(100, 44), "Up");
    kit.Spacer(actions);
    Button& cancel = kit.TextButton(actions, "FolderCancelButton", Place::Size(110, 44), "Cancel");
    Button& accept = kit.TextButton(actions, "FolderChooseButton", Place::Size(200, 44), "Choose this folder", true);
    // A folder without subfolders starts on "Up"; FillList points this at the first entry.
    panel.AddComponent<EnableSelection>().defaultSelection = &up.Object();
    // The back input presses this button, so it takes the same way out as a click.
    cancel.Object().AddComponent<InputBinding>().button = &cancel;
    up.onClick.Add([self] {
        if (self) self->Up();
    });
    cancel.onClick.Add([self] {
        if (self) self->Cancel();
    });
    accept.onClick.Add([self] {
        if (self) self->Accept();
    });
    return browser;
}
