// The grid of OVRA_LessonLibrary: first activation, regeneration (filters, the app
// list, the cut of a page, tile creation, the empty-page message), paging and search.
#include "library/OVRA_LessonLibrary.h"

#include "library/LocaleText.h"
#include "library/Menu_LessonDetails.h"
#include "library/OptionSortComparer.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Waits.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <sstream>
#include <string_view>
#include <unordered_set>

namespace OVRA {

namespace {

const char* const kNothingToShow = "No courses to show under this selection...\n";
const char* const kLoginHint = "Login to your Studiora or Lernix account to access your downloadable content.\n";
// Unlike its neighbours this one has no trailing newline, because it can end the text;
// EmptyPageText adds the newline itself in the one case that needs it.
const char* const kNoContent =
    "You have no content available! Please visit Studiora or Lernix to explore our current offerings.";
const char* const kNothingDownloading = "Nothing is currently downloading.\n";
const char* const kDownloadHint = "Download a course from the <b>Available</b> menu for offline viewing.\n";

// Splits on whitespace and folds each word the way MatchesWords folds a title, so the two can be
// compared directly. Empty or all-blank text gives an empty list, which MatchesWords takes as no
// search at all.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(LocaleText::Folded(word));
    return words;
}

} // namespace

void OVRA_LessonLibrary::OnStart() {
    if (onlineFilterSelection) {
        onlineFilterSelection->AddOptions({kAllStates, kAvailableState, kDownloadingState, kDownloadedState});
        onlineFilterSelection->SetCaptionText(kAllStates);
    }
    if (appFilterSelection) appFilterSelection->SetCaptionText(kAllApps);
    if (searchInput) {
        Ref<OVRA_LessonLibrary> self(this);
        // The handler just sets a flag and OnUpdate does the work, so several changes in one frame
        // cost one regeneration. The Ref is tested because the field may outlive this component.
        searchInput->onValueChanged.Add([self](const std::string&) {
            if (self) self->searchChanged = true;
        });
    }
}

void OVRA_LessonLibrary::OnUpdate() {
    // Escape while typing a search clears it; the field itself ends the editing.
    if (searchInput) {
        bool focused = searchInput->IsFocused() || searchInput->IsSelected();
        // The field may already have dropped its focus in the frame where Escape is seen, so the
        // focus of the previous frame counts too.
        if ((focused || searchWasFocused) && Input::GetKeyDown("escape") && !searchInput->GetText().empty())
            searchInput->SetText("");
        searchWasFocused = focused;
        // Typing regenerates at most once a frame, from the first page.
        if (searchChanged) {
            searchChanged = false;
            // searchText is what the last rebuild filtered by. A letter typed and removed again
            // before this check leaves the texts equal, and the grid and page stay as they are.
            if (searchInput->GetText() != searchText) {
                ResetPage();
                RegenerateTiles();
            }
        }
    }
    UpdateDownloadingTile();
}

// ---- Regeneration -------------------------------------------------------------------

void OVRA_LessonLibrary::RegenerateTiles() {
    // Stopping the generation stops the tile task and cover fetch it waits for.
    if (generationRoutine) StopTask(generationRoutine);
    generationRoutine = {};
    for (const Ref<LessonTile>& tile : tiles)
        if (tile) GetScene().Destroy(tile->Object());
    // Emptied before the new routine starts, since that routine counts this list to know when the
    // page is full.
    tiles.clear();
    // The destroyed tiles held the only references to their cover textures.
    generationRoutine = StartTask(GenerateTilesRoutine(), "GenerateTilesRoutine");
}

Task<> OVRA_LessonLibrary::GenerateTilesRoutine() {
    // This first pass works from the previous list. The forward button is set again once
    // RebuildValidAndApps has made the new one.
    UpdatePageButtons();
    if (serviceLayer) serviceLayer->SortLessons();
    co_await EndOfFrame();
    co_await WaitUntil([this] { return serviceLayer && serviceLayer->IsPopulated(); }, "the start-up scan");
    ShowEmptyMessage(false);
    if (appFilterSelection) RebuildValidAndApps();

    // The first entry of the page: with pageLimit 10 and currentPage 2 the walk starts at index
    // 20.
    std::size_t i = valid.empty() ? 0 : static_cast<std::size_t>(pageLimit) * static_cast<std::size_t>(currentPage);
    // The page is full by tiles made, not by entries visited: an entry that yields no tile takes
    // no slot, and the walk goes on until the list ends.
    while (tiles.size() < static_cast<std::size_t>(pageLimit) && i < valid.size()) {
        std::shared_ptr<LessonSource> src = valid[i];
        // Asked again for each entry, because the sign-in can change while an earlier tile waits
        // for its cover. Awaiting each tile before the next keeps the tiles in list order.
        if (IsSignedIn() || (src && src->existsLocally)) co_await InstantiateNewTile(src).Named("InstantiateNewTile");
        ShowEmptyMessage(tiles.empty());
        ++i;
    }
    ShowEmptyMessage(tiles.empty());
    if (tiles.empty()) FillEmptyMessage();
    // Every tile of the page is shown now; scripts wait for this line.
    Log::Info("Library: the page is shown (tiles: " + std::to_string(tiles.size()) + ")");
    // Marks the generation as over, so the next RegenerateTiles has nothing to stop.
    generationRoutine = {};
}

void OVRA_LessonLibrary::UpdatePageButtons() {
    if (pageBack) pageBack->SetInteractable(currentPage != 0);
    if (pageForward) pageForward->SetInteractable(currentPage != LastPageIndex(valid.size(), pageLimit));
}

// Builds the filtered list and the app choices in one walk. It needs appFilterSelection, which the
// caller checks.
void OVRA_LessonLibrary::RebuildValidAndApps() {
    valid.clear();
    std::vector<DropdownOption> options;
    const std::string stateCaption = StateCaption();
    const std::string appCaption = appFilterSelection->CaptionText();
    searchText = searchInput ? searchInput->GetText() : std::string();
    // An account may own 100,000 courses: what is the same for every course is
    // worked out once, and the apps seen are a set.
    const std::vector<std::string> words = Words(searchText);
    const bool signedIn = IsSignedIn();
    // The views point into the entries' own names, which holds because the entries stay in
    // availableLessons throughout the walk.
    std::unordered_set<std::string_view> apps;
    if (serviceLayer) {
        valid.reserve(serviceLayer->availableLessons.size());
        for (const std::shared_ptr<LessonSource>& src : serviceLayer->availableLessons) {
            if (!src || !PassesState(*src, stateCaption)) continue;
            // Signed out only what is on the device can show: pages and their count
            // are cut from those.
            bool shows = signedIn || src->existsLocally;
            // The title match comes last, so a title is folded just for courses that passed the
            // cheaper tests.
            if (shows && PassesApp(*src, appCaption) && MatchesWords(src->title, words)) valid.push_back(src);
            // Apps are gathered after the state filter but before the app and search filters;
            // otherwise picking one app would remove the others from the dropdown.
            if (apps.insert(src->app.name).second) options.emplace_back(src->app.name);
        }
    }
    std::sort(options.begin(), options.end(), OptionSortComparer());
    // Put in after the sort, so the choice for all apps heads the list whatever the comparer makes
    // of its name.
    options.insert(options.begin(), DropdownOption(kAllApps));
    ReplaceAppOptions(std::move(options));
    if (pageForward) pageForward->SetInteractable(currentPage != LastPageIndex(valid.size(), pageLimit));
}

// A course that is downloading counts as downloading alone, even when it already exists locally,
// so the three narrower states never overlap. A caption that is none of the four passes nothing.
bool OVRA_LessonLibrary::PassesState(const LessonSource& src, const std::string& stateCaption) const {
    if (stateCaption == kAllStates) return true;
    if (stateCaption == kDownloadedState) return src.existsLocally && !src.isDownloading;
    if (stateCaption == kAvailableState) return !src.existsLocally && !src.isDownloading;
    if (stateCaption == kDownloadingState) return src.isDownloading;
    return false;
}

bool OVRA_LessonLibrary::PassesApp(const LessonSource& src, const std::string& appCaption) const {
    return appCaption == kAllApps || appCaption.empty() || appCaption == src.app.name;
}

// The caption stays; the option that carries it is selected without an event, so a
// regeneration never triggers another one.
void OVRA_LessonLibrary::ReplaceAppOptions(std::vector<DropdownOption> options) {
    // Copied before the options are replaced, so that it can be put back afterwards.
    const std::string caption = appFilterSelection->CaptionText();
    appFilterSelection->SetOptions(std::move(options));
    appFilterSelection->SetCaptionText(caption);
    int index = appFilterSelection->FindOption(caption);
    // When no option carries the caption any more, the caption still names that app, and PassesApp
    // goes by the caption, not by the selected index.
    if (index >= 0) appFilterSelection->SetValueWithoutNotify(index);
}

void OVRA_LessonLibrary::ShowEmptyMessage(bool shown) {
    if (emptyMessage) emptyMessage->Object().SetActive(shown);
}

void OVRA_LessonLibrary::FillEmptyMessage() {
    if (!emptyMessage) return;
    // A search explains an empty page before the filters do, so its message wins.
    if (!searchText.empty())
        emptyMessage->SetText(NoMatchText(searchText));
    else
        emptyMessage->SetText(EmptyPageText(StateCaption(), IsSignedIn()));
}

std::string OVRA_LessonLibrary::NoMatchText(const std::string& search) {
    return "No course titles match \xE2\x80\x9C" + search + "\xE2\x80\x9D.";
}

// Puts the message together from the state filter and the sign-in. Signed out under the downloaded
// filter, for example, it is the nothing-to-show line, the login hint and the download hint;
// signed in with all states it is the first line and the no-content text.
std::string OVRA_LessonLibrary::EmptyPageText(const std::string& stateCaption, bool signedIn) {
    std::string text = kNothingToShow;
    if (!signedIn) text += kLoginHint;
    if (signedIn && stateCaption == kAllStates) return text + kNoContent;
    if (stateCaption == kDownloadingState) text += kNothingDownloading;
    if (stateCaption == kDownloadedState) text += kDownloadHint;
    if (signedIn && stateCaption == kAvailableState) text += std::string(kNoContent) + "\n";
    return text;
}

std::string OVRA_LessonLibrary::StateCaption() const {
    return onlineFilterSelection ? onlineFilterSelection->CaptionText() : std::string();
}

bool OVRA_LessonLibrary::MatchesSearch(const std::string& title, const std::string& search) {
    return MatchesWords(title, Words(search));
}

// Each word must occur somewhere in the title, in any order and also inside longer words: "rig
// eng" finds "engine rigging". The words must be folded already, as Words leaves them.
bool OVRA_LessonLibrary::MatchesWords(const std::string& title, const std::vector<std::string>& words) {
    if (words.empty()) return true;
    const std::string folded = LocaleText::Folded(title);
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& word) { return folded.find(word) != std::string::npos; });
}

// ---- Tile creation ------------------------------------------------------------------

Task<> OVRA_LessonLibrary::InstantiateNewTile(std::shared_ptr<LessonSource> src) {
    if (!src) co_return;
    // Signed out, or with the course complete on the device, the tile is built from local data.
    // Signed in, a course that is absent or still downloading gets a service tile.
    if (!IsSignedIn() || (src->existsLocally && !src->isDownloading))
        co_await DeviceTileRoutine(std::move(src)).Named("device tile");
    else
        co_await ServiceTileRoutine(std::move(src)).Named("service tile");
}

Task<> OVRA_LessonLibrary::DeviceTileRoutine(std::shared_ptr<LessonSource> src) {
    // Reached when signed out while the course is still downloading: no tile is made, and the page
    // loop moves on to the next entry.
    if (!src->existsLocally || src->isDownloading) {
        Log::Info("!");
        co_return;
    }
    LessonTile* tile = CloneTile(*src);
    if (!tile) co_return;
    // The cover wait below can outlast the tile, so after it the code goes through this Ref and
    // not the raw pointer.
    Ref<LessonTile> kept(tile);
    // The local record is matched by safetitle and the first match wins; without one the tile
    // still gets its source and cover.
    if (serviceLayer)
        for (const std::shared_ptr<LessonData>& data : serviceLayer->localLessons)
            if (data && data->safetitle == src->safetitle) {
                tile->SetData(data);
                break;
            }
    tile->source = src;
    tile->SetLocal();
    co_await OVRA_ServiceLayer::RequestCover(src, tile).Named("RequestCover");
    if (!kept) co_return;
    kept->Object().SetActive(true);
    InstallClickActions(kept.Get());
    tiles.push_back(kept);
}

Task<> OVRA_LessonLibrary::ServiceTileRoutine(std::shared_ptr<LessonSource> src) {
    LessonTile* tile = CloneTile(*src);
    if (!tile) co_return;
    Ref<LessonTile> kept(tile);
    tile->SetSource(src);
    // Listed before the cover wait, so a regeneration that stops this routine midway still finds
    // the tile and destroys it.
    tiles.push_back(kept);
    if (src->isDownloading) ChangeTileStateHandlers(tile, TileStates::Downloading);
    InstallClickActions(tile);
    tile->Object().SetActive(false);
    co_await OVRA_ServiceLayer::RequestCover(src, tile).Named("RequestCover");
    if (kept) kept->Object().SetActive(true);
}

// A hidden clone: the device path shows it once its cover is there.
LessonTile* OVRA_LessonLibrary::CloneTile(const LessonSource& src) {
    // Both tile routines take the null as no tile and end quietly.
    if (!tilePrototype) {
        Log::Warning("OVRA: the library has no tile template");
        return nullptr;
    }
    SceneObject& original = tilePrototype->Object();
    // Cloned under the template's own parent, so the tile lands in the same container.
    SceneObject& clone = GetScene().Clone(original, original.Parent());
    clone.SetActive(false);
    clone.name = "Tile " + src.safetitle;
    return clone.GetComponent<LessonTile>();
}

// ---- Paging -------------------------------------------------------------------------

std::int32_t OVRA_LessonLibrary::LastPageIndex(std::size_t count, std::int32_t pageSize) {
    if (count == 0 || pageSize < 1) return 0;
    return static_cast<std::int32_t>((count - 1) / static_cast<std::size_t>(pageSize));
}

void OVRA_LessonLibrary::ChangePage(bool forward) {
    std::int32_t last = LastPageIndex(valid.size(), pageLimit);
    std::int32_t page = forward ? std::min(currentPage + 1, last) : std::max(currentPage - 1, 0);
    // At either end the clamped page equals the current one, and returning here spares a pointless
    // rebuild of the grid.
    if (page == currentPage) return;
    currentPage = page;
    ScrollToTop();
    RegenerateTiles();
}

// Leaves the tiles alone; the caller has to regenerate them afterwards, as OnUpdate does.
void OVRA_LessonLibrary::ResetPage() {
    currentPage = 0;
    ScrollToTop();
}

// Set directly: a grid that shrank under a scrolled view has nothing left to scroll,
// and the view's own scrolling would leave it above the view.
void OVRA_LessonLibrary::ScrollToTop() {
    if (!view || !view->content) return;
    if (view->content->anchoredPosition.y != 0) view->content->anchoredPosition.y = 0;
}

} // namespace OVRA
