#include "app/ScreenNavigator.h"

#include <cmath>

#include "app/KeptText.h"
#include "app/LibraryScreens.h"
#include "library/LessonTile.h"
#include "library/Menu_Downloader.h"
#include "library/Menu_LessonDetails.h"
#include "library/OVRA_Accounts.h"
#include "library/OVRA_LessonLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "service/OVRA_ServiceLayer.h"
#include "support/EnableSelection.h"
#include "support/InputBinding.h"
#include "support/MenuEventHandler.h"

struct ScreenNavigator::Parts {
    struct Added {
        std::string name;
        Ref<MenuEventHandler> menu;
        std::function<void()> back;
    };
    std::vector<Added> added;
    LibraryScreens screens;
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    Ref<Text> pageLabel;
    Ref<SceneObject> mainRoot, detailsRoot, accountRoot, indicator, logOut;
    Ref<Button> emptyAction;
    Ref<Button> clearSearch;
    Ref<SceneObject> emptyCard;
    Ref<Text> emptyActionLabel;
};

void ScreenNavigator::Bind(const LibraryScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer) {
    parts = std::make_shared<Parts>();
    parts->screens = screens;
    parts->serviceLayer = &serviceLayer;
    parts->mainRoot = &screens.mainMenu->Object();
    parts->detailsRoot = &screens.detailsMenu->Object();
    parts->accountRoot = &screens.accountMenu->Object();
    parts->indicator = &screens.downloader->Object();
    parts->pageLabel = screens.pageLabel;
    if (screens.logOutButton) parts->logOut = &screens.logOutButton->Object();
    parts->emptyCard = screens.emptyCard;
    if (Button* action = screens.emptyActionButton.Get()) {
        parts->emptyAction = action;
        parts->emptyActionLabel = action->Object().GetComponentInChildren<Text>(true);
    }

    HoldDefaultSelections();
    Ref<ScreenNavigator> self(this);
    Ref<OVRA::OVRA_LessonLibrary> lib(screens.library);
    if (Button* account = screens.accountButton.Get()) {
        screens.accounts->menuButtonText = account->Object().GetComponentInChildren<Text>();
        account->onClick.Add([self] {
            if (self) self->OpenAccount();
        });
    }
    if (Button* back = screens.detailsBackButton.Get())
        back->onClick.Add([self] {
            if (self) self->OpenDetailsBack();
        });
    // Every choice regenerates, also of the index already selected: the app list is
    // made again at each generation, so that index may hold another app by now.
    for (Dropdown* filter : {screens.library->onlineFilterSelection.Get(), screens.library->appFilterSelection.Get()})
        filter->onChosen.Add([lib, filter](int) {
            if (!lib) return;
            Log::Info("Library filter " + filter->Object().name + ": " + filter->CaptionText());
            lib->ResetPage();
            lib->RegenerateTiles();
        });
    screens.library->pageBack->onClick.Add([lib] {
        if (lib) lib->ChangePage(false);
    });
    screens.library->pageForward->onClick.Add([lib] {
        if (lib) lib->ChangePage(true);
    });
    if (parts->emptyAction)
        parts->emptyAction->onClick.Add([self] {
            if (self) self->TakeEmptyAction();
        });
    if (Button* clear = screens.clearSearchButton.Get()) {
        parts->clearSearch = clear;
        clear->onClick.Add([lib] {
            if (lib && lib->searchInput) lib->searchInput->SetText("");
        });
    }
    serviceLayer.onAuthResponse.Add([lib] {
        if (lib) lib->RegenerateTiles();
    });
    // Covers that could not be fetched while the service was away come now.
    serviceLayer.onConnected.Add([lib] {
        if (lib) lib->RegenerateTiles();
    });
}

void ScreenNavigator::OnStart() {
    if (parts && parts->serviceLayer && parts->serviceLayer->IsPopulated()) FollowPopulated();
}

// The menus stay where they are when they hide (they fade), so their default
// selections are given only here, to the screen coming to the front: the rest of the
// time they are off, and the canvas switching on again selects nothing.
void ScreenNavigator::HoldDefaultSelections() {
    if (!parts || !parts->screens.canvas) return;
    // By index: a list made again meanwhile is read afresh.
    const std::vector<EnableSelection*>& found = OnCanvas(selections);
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i]->IsEnabled()) found[i]->SetEnabled(false);
}

// Every T on the screens' canvas, active or not, in no particular order: from the
// scene's kept list of the type, filtered again only when the scene's structure
// changed (both are asked every frame).
template <class T>
const std::vector<T*>& ScreenNavigator::OnCanvas(Kept<T>& kept) const {
    const SceneObject* canvas = parts->screens.canvas ? &parts->screens.canvas->Object() : nullptr;
    if (kept.version == GetScene().StructureVersion() && kept.canvas == canvas) return kept.found;
    kept.version = GetScene().StructureVersion();
    kept.canvas = canvas;
    kept.found.clear();
    if (!canvas) return kept.found;
    for (T* each : GetScene().FindAll<T>(true))
        if (&each->Object() == canvas || each->Object().IsDescendantOf(*canvas)) kept.found.push_back(each);
    return kept.found;
}

// The canvas is off while the player is in front: a back press that closed the
// player is not the details menu's.
void ScreenNavigator::OnEnable() { boundFront = nullptr; }

void ScreenNavigator::OnUpdate() {
    if (!parts) return;
    HoldDefaultSelections();
    GateBackBindings();
    HandleCancel();
    FollowPopulated();
    FollowDownloads();
    UpdatePageLabel();
    UpdateAccountControls();
    KeepSelection();
    FocusOpenedTile();
}

// Sign-out is offered only to someone signed in; the empty page offers sign-in when
// signed out and, when filters or a search hide everything, to show every course.
void ScreenNavigator::UpdateAccountControls() {
    const OVRA_Accounts* accounts = parts->screens.accounts.Get();
    bool signedIn = accounts && accounts->isSignedIn;
    if (SceneObject* logOut = parts->logOut.Get(); logOut && logOut->ActiveSelf() != signedIn)
        logOut->SetActive(signedIn);
    SceneObject* emptyCard = parts->emptyCard.Get();
    const OVRA::OVRA_LessonLibrary* lib = parts->screens.library.Get();
    if (const Text* message = lib && emptyCard ? lib->emptyMessage.Get() : nullptr) {
        bool shown = message->Object().ActiveSelf();
        if (emptyCard->ActiveSelf() != shown) emptyCard->SetActive(shown);
    }
    // A search that hides everything is cleared; otherwise the way out is signing in,
    // showing every course, or (an account that owns nothing) another account.
    bool searching = lib && lib->searchInput && !lib->searchInput->GetText().empty();
    if (Button* clear = parts->clearSearch.Get(); clear && clear->Object().ActiveSelf() != searching)
        clear->Object().SetActive(searching);
    Button* emptyAction = parts->emptyAction.Get();
    if (!emptyAction || !parts->emptyActionLabel) return;
    bool offered = !searching;
    SceneObject& action = emptyAction->Object();
    if (action.ActiveSelf() != offered) action.SetActive(offered);
    std::string_view label = !signedIn ? "Log In" : Narrowed() ? "Show all courses" : "Switch account";
    // Read after the switch, whose handlers run first.
    if (Text* text = parts->emptyActionLabel.Get(); text && text->GetText() != label) text->SetText(std::string(label));
}

bool ScreenNavigator::Narrowed() const {
    const OVRA::OVRA_LessonLibrary* lib = parts->screens.library.Get();
    if (!lib) return false;
    bool state = lib->onlineFilterSelection &&
                 lib->onlineFilterSelection->CaptionText() != OVRA::OVRA_LessonLibrary::kAllStates;
    std::string app = lib->appFilterSelection ? lib->appFilterSelection->CaptionText() : std::string();
    bool apps = !app.empty() && app != OVRA::OVRA_LessonLibrary::kAllApps;
    bool search = lib->searchInput && !lib->searchInput->GetText().empty();
    return state || apps || search;
}

void ScreenNavigator::TakeEmptyAction() {
    OVRA::OVRA_LessonLibrary* lib = parts->screens.library.Get();
    if (!parts->screens.accounts || !parts->screens.accounts->isSignedIn || !lib || !Narrowed()) {
        OpenAccount();
        return;
    }
    if (lib->searchInput) lib->searchInput->SetTextWithoutNotify("");
    // Selected by index as well, so that choosing the old option again is a change.
    for (Dropdown* filter : {lib->onlineFilterSelection.Get(), lib->appFilterSelection.Get()}) {
        if (!filter) continue;
        const char* all = filter == lib->onlineFilterSelection.Get() ? OVRA::OVRA_LessonLibrary::kAllStates
                                                                     : OVRA::OVRA_LessonLibrary::kAllApps;
        int index = filter->FindOption(all);
        if (index >= 0) filter->SetValueWithoutNotify(index);
        filter->SetCaptionText(all);
    }
    lib->ResetPage();
    lib->RegenerateTiles();
}

// ---- Moving between screens ----------------------------------------------------------

// Only the front screen's back binding acts; after a change of front it waits for
// the back input to be let go (the press that closed one screen is not the next
// one's).
void ScreenNavigator::GateBackBindings() {
    SceneObject* front = FrontRoot();
    const bool held = Input::GetButton("Cancel");
    if (front != boundFront) {
        boundFront = front;
        backArmed = !held;
    }
    if (!held) backArmed = true;
    const std::vector<InputBinding*>& found = OnCanvas(bindings);
    for (std::size_t i = 0; i < found.size(); ++i) {
        InputBinding* binding = found[i];
        const bool live = backArmed && front && binding->Object().IsDescendantOf(*front);
        if (binding->IsEnabled() != live) binding->SetEnabled(live);
    }
}

// The fallback for an added screen whose back control carries no binding.
void ScreenNavigator::HandleCancel() {
    if (!Input::GetButtonDown("Cancel")) return;
    SceneObject* front = FrontRoot();
    if (!front || !front->GetComponentsInChildren<InputBinding>(true).empty()) return;
    // An open list or a field being edited takes the cancel for itself.
    if (EventSystem* system = EventSystem::Current())
        if (SceneObject* selected = system->CurrentSelectedSceneObject()) {
            if (Dropdown* dropdown = selected->GetComponent<Dropdown>(); dropdown && dropdown->IsExpanded()) return;
            if (InputField* field = selected->GetComponent<InputField>(); field && field->IsFocused()) return;
        }
    const std::string_view screen = FrontName();
    for (const Parts::Added& added : parts->added)
        if (added.name == screen) {
            if (added.back) added.back();
            return;
        }
}

void ScreenNavigator::AddScreen(const std::string& name, MenuEventHandler& menu, std::function<void()> back) {
    if (!parts) return;
    HoldDefaultSelections();
    // The latest is in front of the earlier ones (a dialog over the settings).
    parts->added.insert(parts->added.begin(), {name, &menu, std::move(back)});
}

void ScreenNavigator::OpenDetailsBack() {
    parts->screens.detailsMenu->_DisableMenu();
    parts->screens.mainMenu->_EnableMenu();
    OVRA::OVRA_LessonLibrary* lib = parts->screens.library.Get();
    if (!lib) return;
    // The grid is made again: the focus goes to the new tile of the course opened.
    focusTile = lib->SelectedSource() ? "Tile " + lib->SelectedSource()->safetitle : std::string();
    lib->RegenerateTiles();
}

// Once the page is made and the main menu takes presses; a course no longer on the
// page leaves the focus where the menu put it.
void ScreenNavigator::FocusOpenedTile() {
    if (focusTile.empty() || FrontName() != "main") return;
    const OVRA::OVRA_LessonLibrary* lib = parts->screens.library.Get();
    if (!lib || lib->IsGenerating()) return;
    SceneObject* tile = nullptr;
    for (const Ref<LessonTile>& each : lib->tiles)
        if (each && each->Object().name == focusTile) tile = &each->Object();
    SceneObject* front = FrontRoot();
    if (!tile || !front) {
        focusTile.clear();
        return;
    }
    if (!IsUsable(tile, *front)) return;
    if (EventSystem* system = EventSystem::Current()) system->SetSelectedSceneObject(tile);
    focusTile.clear();
}

void ScreenNavigator::OpenAccount() { parts->screens.accountMenu->_EnableMenu(); }

void ScreenNavigator::CloseAccount() {
    if (parts->screens.accounts && parts->screens.accounts->closeButton)
        parts->screens.accounts->closeButton->onClick.Run();
    else
        parts->screens.accountMenu->_DisableMenu();
}

// The screen in front and its root in one pass, each reference read once (this is
// asked a few times every frame).
ScreenNavigator::Front ScreenNavigator::FindFront() const {
    if (!parts) return {"main", nullptr};
    if (SceneObject* dialog = parts->screens.deleteDialog.Get(); dialog && dialog->ActiveInHierarchy())
        return {"delete", dialog};
    for (const Parts::Added& screen : parts->added)
        if (MenuEventHandler* menu = screen.menu.Get(); menu && menu->IsShown() && menu->Object().ActiveInHierarchy())
            return {screen.name, &menu->Object()};
    if (MenuEventHandler* account = parts->screens.accountMenu.Get(); account && account->IsShown())
        return {"account", parts->accountRoot.Get()};
    if (MenuEventHandler* details = parts->screens.detailsMenu.Get(); details && details->IsShown())
        return {"details", parts->detailsRoot.Get()};
    return {"main", parts->mainRoot.Get()};
}

std::string_view ScreenNavigator::FrontName() const { return FindFront().name; }

SceneObject* ScreenNavigator::FrontRoot() const { return FindFront().root; }

// ---- Bindings -------------------------------------------------------------------------

void ScreenNavigator::FollowPopulated() {
    bool populated = parts->serviceLayer && parts->serviceLayer->IsPopulated();
    if (populated && !wasPopulated && parts->screens.library) parts->screens.library->RegenerateTiles();
    wasPopulated = populated;
}

void ScreenNavigator::FollowDownloads() {
    if (!parts->indicator || !parts->serviceLayer) return;
    if (parts->serviceLayer->CurrentRequestSource() && !parts->indicator->ActiveSelf())
        parts->indicator->SetActive(true);
}

void ScreenNavigator::UpdatePageLabel() {
    Text* label = parts->pageLabel.Get();
    const OVRA::OVRA_LessonLibrary* lib = parts->screens.library.Get();
    if (!label || !lib) return;
    const std::string& text = pageText.For({lib->valid.size(), lib->pageLimit, lib->currentPage}, [lib] {
        std::int32_t last = OVRA::OVRA_LessonLibrary::LastPageIndex(lib->valid.size(), lib->pageLimit);
        return lib->valid.empty() ? std::string()
                                  : "page " + std::to_string(lib->currentPage + 1) + " of " + std::to_string(last + 1);
    });
    if (label->GetText() != text) label->SetText(text);
}

// ---- Selection ------------------------------------------------------------------------

bool ScreenNavigator::IsUsable(SceneObject* object, SceneObject& front) const {
    if (!object || !object->ActiveInHierarchy() || !object->IsDescendantOf(front)) return false;
    Selectable* control = object->GetComponent<Selectable>();
    return control && control->IsInteractable();
}

Selectable* ScreenNavigator::FirstControl(SceneObject& root) const {
    for (Selectable* control : root.GetComponentsInChildren<Selectable>())
        if (control->IsActiveAndEnabled() && control->IsInteractable() &&
            control->navigation.mode != NavigationMode::None)
            return control;
    return nullptr;
}

// The front screen's own default, through its EnableSelection (enabling it again is
// what selects), when that control can take the selection now.
bool ScreenNavigator::SelectDefault(SceneObject& front) {
    EnableSelection* selection = front.GetComponent<EnableSelection>();
    if (!selection || !IsUsable(selection->defaultSelection.Get(), front)) return false;
    selection->SetEnabled(true);
    selection->SetEnabled(false);
    return EventSystem::Current() &&
           EventSystem::Current()->CurrentSelectedSceneObject() == selection->defaultSelection.Get();
}

// The account panel starts where the user types (or signs out); every other screen
// at its first control.
Selectable* ScreenNavigator::PreferredControl(std::string_view screen, SceneObject& front) const {
    if (screen == "account" && parts->screens.accounts) {
        bool signedIn = parts->screens.accounts->isSignedIn;
        SceneObject* wanted = front.FindDescendant(signedIn ? "LogOutButton" : "EmailInput");
        if (IsUsable(wanted, front)) return wanted->GetComponent<Selectable>();
    }
    return FirstControl(front);
}

void ScreenNavigator::KeepSelection() {
    EventSystem* system = EventSystem::Current();
    const Front found = FindFront();
    SceneObject* front = found.root;
    if (!system || !front) return;
    // Selecting runs handlers, which may add screens (and move the names).
    const bool sameFront = found.name == lastFront;
    SceneObject* selected = system->CurrentSelectedSceneObject();
    // Whether the selection is usable, asked again only once it changed: nothing
    // between two of these checks runs anything else.
    bool usable = IsUsable(selected, *front);
    auto select = [&](SceneObject* object) {
        system->SetSelectedSceneObject(object);
        selected = system->CurrentSelectedSceneObject();
        usable = IsUsable(selected, *front);
    };
    if (sameFront && selected && !usable) {
        if (SceneObject* last = lastSelected.Get(); IsUsable(last, *front)) {
            Selectable* to = NearestInFront(*last->GetComponent<Selectable>(), *front);
            select(to ? &to->Object() : last);
        }
    }
    // A control that went (a download's resume turning into stop) hands the selection
    // to the one nearest to it.
    if (sameFront && hadSelection && !usable)
        if (Selectable* near = ClosestTo(lastSelectedAt, *front)) select(&near->Object());
    // The menus fade: their controls become interactable a few frames after the switch.
    if (!sameFront || !usable) {
        // A copy: handlers run above (only on the same front) and below. Until then
        // a new front's name is still where it was found.
        const std::string screen(sameFront ? lastFront : std::string(found.name));
        // The account panel's start depends on the sign-in; the other screens say theirs.
        if (screen != "account" && SelectDefault(*front)) {
            lastFront = screen;
        } else if (Selectable* first = PreferredControl(screen, *front)) {
            system->SetSelectedSceneObject(&first->Object());
            lastFront = screen;
        }
        selected = system->CurrentSelectedSceneObject();
        usable = IsUsable(selected, *front);
    }
    SceneObject* now = selected;
    hadSelection = usable;
    if (!hadSelection) return;
    lastSelected = now;
    if (RectTransform* rect = now->GetComponent<RectTransform>()) lastSelectedAt = rect->ScreenRect().Center();
}

Selectable* ScreenNavigator::ClosestTo(Vector2 point, SceneObject& front) const {
    Selectable* best = nullptr;
    float bestDistance = 0;
    for (Selectable* candidate : front.GetComponentsInChildren<Selectable>()) {
        RectTransform* place = candidate->GetComponent<RectTransform>();
        if (!place || !IsUsable(&candidate->Object(), front) || candidate->navigation.mode == NavigationMode::None)
            continue;
        float distance = (place->ScreenRect().Center() - point).SqrMagnitude();
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// The move of this frame's arrows or stick, made as the toolkit's own navigation
// makes it, among the front screen's controls.
Selectable* ScreenNavigator::NearestInFront(const Selectable& from, SceneObject& front) const {
    Vector2 move(Input::GetAxis("Horizontal"), Input::GetAxis("Vertical"));
    if (std::fabs(move.x) < 0.5f && std::fabs(move.y) < 0.5f) return nullptr;
    Vector2 dir = std::fabs(move.x) > std::fabs(move.y) ? Vector2(move.x > 0 ? 1.0f : -1.0f, 0)
                                                        : Vector2(0, move.y > 0 ? 1.0f : -1.0f);
    return from.FindSelectableAmong(dir, front.GetComponentsInChildren<Selectable>());
}
