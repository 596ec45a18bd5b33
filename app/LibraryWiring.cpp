/*
 * Connects the buttons and filters of the library screens to the library, the menus and the
 * service layer's events, and keeps what those screens show in step with the current state. Wire
 * adds the handlers; Update then polls once a frame and sets a control only when its value
 * differs. A change that affects the grid ends in the library's RegenerateTiles. Coming back from
 * the details leaves a course title in focusTile, which FocusOpenedTile reads on later frames
 * until the new tile can take the focus or proves not to be on the page.
 */
#include "app/LibraryWiring.h"

#include "library/LessonTile.h"
#include "platform/core/Log.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "service/OVRA_ServiceLayer.h"

// The screens are copied, but routing and selection are kept as references, so both must outlive
// this object.
LibraryWiring::LibraryWiring(const NavigatedScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer,
                             const BackRouting& routing, const SelectionKeeper& selection)
    : screens(screens), serviceLayer(&serviceLayer), routing(routing), selection(selection) {
    if (Button* action = screens.emptyActionButton.Get())
        emptyActionLabel = action->Object().GetComponentInChildren<Text>(true);
}

void LibraryWiring::Wire() {
    // Needs an object already owned by a shared pointer: in the constructor this would be empty
    // and the handlers would never reach the wiring. A second call to Wire would add every handler
    // again.
    std::weak_ptr<LibraryWiring> self = weak_from_this();
    if (Button* account = screens.accountButton.Get()) {
        if (screens.accounts) screens.accounts->menuButtonText = account->Object().GetComponentInChildren<Text>();
        account->onClick.Add([self] {
            if (auto wiring = self.lock()) wiring->OpenAccount();
        });
    }
    if (Button* back = screens.detailsBackButton.Get())
        back->onClick.Add([self] {
            if (auto wiring = self.lock()) wiring->OpenDetailsBack();
        });
    WireFilters();
    WireEmptyPage();
    // The handlers below hold the library itself, not the wiring, so they depend only on the
    // library still being there.
    Ref<OVRA::OVRA_LessonLibrary> lib(screens.library);
    if (!serviceLayer) return;
    serviceLayer->onAuthResponse.Add([lib] {
        if (lib) lib->RegenerateTiles();
    });
    // Covers that could not be fetched while the service was away come now.
    serviceLayer->onConnected.Add([lib] {
        if (lib) lib->RegenerateTiles();
    });
}

// Every choice regenerates, also of the index already selected: the app list is
// made again at each generation, so that index may hold another app by now.
void LibraryWiring::WireFilters() {
    OVRA::OVRA_LessonLibrary* library = screens.library.Get();
    if (!library) return;
    Ref<OVRA::OVRA_LessonLibrary> lib(library);
    // The raw filter pointer can be captured because the handler is stored in that same filter's
    // event; the library may go first, so it is held as a Ref and tested.
    for (Dropdown* filter : {library->onlineFilterSelection.Get(), library->appFilterSelection.Get()}) {
        if (!filter) continue;
        filter->onChosen.Add([lib, filter](int) {
            if (!lib) return;
            Log::Info("Library filter " + filter->Object().name + ": " + filter->CaptionText());
            lib->ResetPage();
            lib->RegenerateTiles();
        });
    }
    if (library->pageBack)
        library->pageBack->onClick.Add([lib] {
            if (lib) lib->ChangePage(false);
        });
    if (library->pageForward)
        library->pageForward->onClick.Add([lib] {
            if (lib) lib->ChangePage(true);
        });
}

void LibraryWiring::WireEmptyPage() {
    std::weak_ptr<LibraryWiring> self = weak_from_this();
    if (Button* action = screens.emptyActionButton.Get())
        action->onClick.Add([self] {
            if (auto wiring = self.lock()) wiring->TakeEmptyAction();
        });
    Ref<OVRA::OVRA_LessonLibrary> lib(screens.library);
    // Only the text is set here: SetText, unlike the SetTextWithoutNotify of TakeEmptyAction,
    // leaves the regeneration to whoever listens to the search field.
    if (Button* clear = screens.clearSearchButton.Get())
        clear->onClick.Add([lib] {
            if (lib && lib->searchInput) lib->searchInput->SetText("");
        });
}

void LibraryWiring::Update() {
    FollowPopulated();
    FollowDownloads();
    UpdatePageLabel();
    UpdateAccountControls();
}

// Acts on the change from not populated to populated, so a service that stays populated costs one
// regeneration, and one that loses its data and gets it back causes another.
void LibraryWiring::FollowPopulated() {
    bool populated = serviceLayer && serviceLayer->IsPopulated();
    if (populated && !wasPopulated && screens.library) screens.library->RegenerateTiles();
    wasPopulated = populated;
}

// Only opens the indicator; nothing here closes it when the request is over.
void LibraryWiring::FollowDownloads() {
    Menu_Downloader* indicator = screens.downloader.Get();
    if (!indicator || !serviceLayer) return;
    if (serviceLayer->CurrentRequestSource() && !indicator->Object().ActiveSelf()) indicator->Object().SetActive(true);
}

void LibraryWiring::UpdatePageLabel() {
    Text* label = screens.pageLabel.Get();
    const OVRA::OVRA_LessonLibrary* lib = screens.library.Get();
    if (!label || !lib) return;
    // The key must hold every value the text is made from, or a stale label would stay. Pages
    // count from zero inside: with currentPage 0 and a last index of 2 the text is "page 1 of 3".
    // With no courses it is empty, not "page 1 of 1".
    const std::string& text = pageText.For({lib->valid.size(), lib->pageLimit, lib->currentPage}, [lib] {
        std::int32_t last = OVRA::OVRA_LessonLibrary::LastPageIndex(lib->valid.size(), lib->pageLimit);
        return lib->valid.empty() ? std::string()
                                  : "page " + std::to_string(lib->currentPage + 1) + " of " + std::to_string(last + 1);
    });
    if (label->GetText() != text) label->SetText(text);
}

void LibraryWiring::UpdateAccountControls() {
    const OVRA_Accounts* accounts = screens.accounts.Get();
    bool signedIn = accounts && accounts->isSignedIn;
    if (Button* logOut = screens.logOutButton.Get(); logOut && logOut->Object().ActiveSelf() != signedIn)
        logOut->Object().SetActive(signedIn);
    SceneObject* emptyCard = screens.emptyCard.Get();
    const OVRA::OVRA_LessonLibrary* lib = screens.library.Get();
    // The card follows the message's own active flag, so the library decides when the page counts
    // as empty by switching the message alone.
    if (const Text* message = lib && emptyCard ? lib->emptyMessage.Get() : nullptr) {
        bool shown = message->Object().ActiveSelf();
        if (emptyCard->ActiveSelf() != shown) emptyCard->SetActive(shown);
    }
    // A search that hides everything is cleared; otherwise the way out is signing in,
    // showing every course, or (an account that owns nothing) another account.
    bool searching = lib && lib->searchInput && !lib->searchInput->GetText().empty();
    if (Button* clear = screens.clearSearchButton.Get(); clear && clear->Object().ActiveSelf() != searching)
        clear->Object().SetActive(searching);
    Button* emptyAction = screens.emptyActionButton.Get();
    if (!emptyAction || !emptyActionLabel) return;
    // The way out and the clear button exclude each other: while there is search text only the
    // clear button is active.
    bool offered = !searching;
    SceneObject& action = emptyAction->Object();
    if (action.ActiveSelf() != offered) action.SetActive(offered);
    // These cases must match the tests in TakeEmptyAction, which decides again at the press.
    // Signed in with one app chosen gives "Show all courses" and resets the filters; signed in
    // with nothing narrowed gives "Switch account" and opens the account panel.
    std::string_view label = !signedIn ? "Log In" : Narrowed() ? "Show all courses" : "Switch account";
    // Read after the switch, whose handlers run first.
    if (Text* text = emptyActionLabel.Get(); text && text->GetText() != label) text->SetText(std::string(label));
}

// Compares captions, not indices, because the app list is rebuilt and an index may come to mean
// another app. An empty app caption counts as no choice.
bool LibraryWiring::Narrowed() const {
    const OVRA::OVRA_LessonLibrary* lib = screens.library.Get();
    if (!lib) return false;
    bool state = lib->onlineFilterSelection &&
                 lib->onlineFilterSelection->CaptionText() != OVRA::OVRA_LessonLibrary::kAllStates;
    std::string app = lib->appFilterSelection ? lib->appFilterSelection->CaptionText() : std::string();
    bool apps = !app.empty() && app != OVRA::OVRA_LessonLibrary::kAllApps;
    bool search = lib->searchInput && !lib->searchInput->GetText().empty();
    return state || apps || search;
}

void LibraryWiring::TakeEmptyAction() {
    OVRA::OVRA_LessonLibrary* lib = screens.library.Get();
    if (!screens.accounts || !screens.accounts->isSignedIn || !lib || !Narrowed()) {
        OpenAccount();
        return;
    }
    // The controls are reset silently so that the single regeneration at the end sees them all
    // cleared, instead of one running per control.
    if (lib->searchInput) lib->searchInput->SetTextWithoutNotify("");
    // Selected by index as well, so that choosing the old option again is a change.
    for (Dropdown* filter : {lib->onlineFilterSelection.Get(), lib->appFilterSelection.Get()}) {
        if (!filter) continue;
        const char* all = filter == lib->onlineFilterSelection.Get() ? OVRA::OVRA_LessonLibrary::kAllStates
                                                                     : OVRA::OVRA_LessonLibrary::kAllApps;
        int index = filter->FindOption(all);
        if (index >= 0) filter->SetValueWithoutNotify(index);
        // Set even when the option was not found, since Narrowed reads the caption and would
        // otherwise still report a filter.
        filter->SetCaptionText(all);
    }
    lib->ResetPage();
    lib->RegenerateTiles();
}

void LibraryWiring::OpenDetailsBack() {
    if (screens.detailsMenu) screens.detailsMenu->_DisableMenu();
    if (screens.mainMenu) screens.mainMenu->_EnableMenu();
    OVRA::OVRA_LessonLibrary* lib = screens.library.Get();
    if (!lib) return;
    // The grid is made again: the focus goes to the new tile of the course opened.
    focusTile = lib->SelectedSource() ? lib->SelectedSource()->safetitle : std::string();
    lib->RegenerateTiles();
}

// Once the page is made and the main menu takes presses; a course no longer on the
// page leaves the focus where the menu put it.
void LibraryWiring::FocusOpenedTile() {
    if (focusTile.empty()) return;
    const BackRouting::Front front = routing.FindFront();
    if (front.name != "main") return;
    const OVRA::OVRA_LessonLibrary* lib = screens.library.Get();
    // Returning with focusTile kept means trying again next frame; while tiles are still being
    // made, a missing one proves nothing.
    if (!lib || lib->IsGenerating()) return;
    SceneObject* tile = nullptr;
    for (const Ref<LessonTile>& each : lib->tiles)
        if (each && each->source && each->source->safetitle == focusTile) tile = &each->Object();
    // The page is complete now, so a missing tile will not turn up by waiting and the request is
    // dropped.
    if (!tile || !front.root) {
        focusTile.clear();
        return;
    }
    // The tile exists but cannot be selected yet, so the title stays for a later frame.
    if (!selection.IsUsable(tile, *front.root)) return;
    if (EventSystem* system = EventSystem::Current()) system->SetSelectedSceneObject(tile);
    focusTile.clear();
}

void LibraryWiring::OpenAccount() {
    if (screens.accountMenu) screens.accountMenu->_EnableMenu();
}

// Runs the close button's own handlers, so closing from elsewhere does the same as a press; the
// menu is disabled directly only when there is no such button.
void LibraryWiring::CloseAccount() {
    if (screens.accounts && screens.accounts->closeButton)
        screens.accounts->closeButton->onClick.Run();
    else if (screens.accountMenu)
        screens.accountMenu->_DisableMenu();
}
