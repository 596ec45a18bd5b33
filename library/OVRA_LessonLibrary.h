// The library screen: a paged grid of lesson tiles, one per course that passes the
// state filter, the app filter and the search words, with page buttons and a
// message for an empty page. It also wires each tile to its click actions and to
// the service layer's per-course callbacks, cancels and deletes, and moves the bar
// of the downloading course's tile. Rules:
// - The grid changes only through RegenerateTiles; one generation runs at a time,
//   and a new one stops the old one (and the tile it was making) first.
// - Filters are read by their captions, never by index.
// - Tiles are destroyed at each regeneration; the selected course's entry and record
//   are kept apart from its tile, so they outlive it.
// - Callbacks the library adds to a course check that the library still exists.
#pragma once

#include "library/LessonTile.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Task.h"
#include "platform/core/TaskHandle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ResponsiveGridGroup.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"
#include "service/OVRA_ServiceLayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Menu_LessonDetails;
class MenuEventHandler;

namespace OVRA {

class OVRA_LessonLibrary : public Component {
public:
    static constexpr const char* kAllStates = "All States";
    static constexpr const char* kAvailableState = "Available";
    static constexpr const char* kDownloadingState = "Downloading";
    static constexpr const char* kDownloadedState = "Downloaded";
    static constexpr const char* kAllApps = "All Apps";

    Ref<ScrollRect> view;
    Ref<ResponsiveGridGroup> content;
    Ref<Dropdown> onlineFilterSelection;
    Ref<Dropdown> appFilterSelection;
    Ref<LessonTile> tilePrototype;
    Ref<Text> emptyMessage;
    Ref<OVRA_ServiceLayer> serviceLayer;
    Ref<Menu_LessonDetails> detailMenu;
    Ref<Button> pageForward;
    Ref<Button> pageBack;
    std::vector<Ref<LessonTile>> tiles;
    std::vector<std::shared_ptr<LessonSource>> valid;
    Ref<LessonTile> selectedTile;
    TaskHandle generationRoutine;
    std::int32_t pageLimit = 24;
    std::int32_t currentPage = 0;
    Ref<LessonTile> currentRequest;
    // The search field over the grid: a course passes when its title holds every
    // typed word, whatever the case and accents. Empty: every course passes.
    Ref<InputField> searchInput;

    void OnStart() override;
    void OnUpdate() override;

    void RegenerateTiles();
    void ChangePage(bool forward);
    // Back to the first page, and the view to its top (a new selection starts there).
    void ResetPage();
    void ScrollToTop();
    static std::int32_t LastPageIndex(std::size_t count, std::int32_t pageSize);
    // The empty-page message for a state caption and sign-in state.
    static std::string EmptyPageText(const std::string& stateCaption, bool signedIn);
    // The empty page's text when a search hides every course.
    static std::string NoMatchText(const std::string& search);
    // Whether a title holds every word of a search text (case- and accent-blind).
    static bool MatchesSearch(const std::string& title, const std::string& search);
    // The same with the search already split into folded words.
    static bool MatchesWords(const std::string& title, const std::vector<std::string>& words);

    // Tile events.
    void DeleteLesson();
    void FinishDownloadEvent(std::shared_ptr<LessonData> data);
    void DataReadyEvent(std::shared_ptr<LessonData> data);
    void ChangeTileStateHandlers(LessonTile* tile, TileStates newState);
    void CancelRequestAndRevertTile(LessonTile* tile);

    // The course last clicked, kept when its tile is destroyed.
    const std::shared_ptr<LessonSource>& SelectedSource() const { return selectedSource; }
    std::shared_ptr<LessonData> SelectedData() const;
    bool IsGenerating() const { return generationRoutine.IsRunning(); }

private:
    Task<> GenerateTilesRoutine();
    Task<> InstantiateNewTile(std::shared_ptr<LessonSource> src);
    Task<> DeviceTileRoutine(std::shared_ptr<LessonSource> src);
    Task<> ServiceTileRoutine(std::shared_ptr<LessonSource> src);
    void UpdatePageButtons();
    void RebuildValidAndApps();
    bool PassesState(const LessonSource& src, const std::string& stateCaption) const;
    bool PassesApp(const LessonSource& src, const std::string& appCaption) const;
    void ReplaceAppOptions(std::vector<DropdownOption> options);
    void ShowEmptyMessage(bool shown);
    void FillEmptyMessage();
    LessonTile* CloneTile(const LessonSource& src);
    std::string StateCaption() const;

    void SetTileEvent(LessonTile* tile, bool forDeletion);
    void InstallClickActions(LessonTile* tile);
    LessonTile* FindTile(const std::string& safetitle) const;
    void RefreshDetailsFromSelection();
    void UpdateDownloadingTile();
    MenuEventHandler* OwnMenu() const;
    MenuEventHandler* DetailsMenu() const;
    bool IsSignedIn() const { return serviceLayer && serviceLayer->IsSignedIn(); }

    TaskHandle tileRoutine;
    std::shared_ptr<LessonSource> selectedSource;
    std::shared_ptr<LessonData> selectedData;
    std::shared_ptr<Texture> selectedCover;
    std::string searchText;
    bool searchChanged = false;
    bool searchWasFocused = false;
};

} // namespace OVRA
