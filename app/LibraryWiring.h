// What the navigator wires between the library's screens and the service layer.
// Rules:
// - The account button opens the account panel; the details' back returns to the
//   main menu, whose grid is made again with the focus on the course's new tile.
// - The grid regenerates when the service layer becomes populated, after every
//   sign-in reply, when the service can be reached again, after a filter change
//   (from the first page) and on coming back from the details menu.
// - The download indicator is open while a download runs; the page label says
//   "page N of M"; sign-out is offered only to someone signed in; the empty page
//   offers sign-in, showing every course, or another account, and a search that
//   hides everything is cleared.
#pragma once

#include "app/BackRouting.h"
#include "app/KeptText.h"
#include "app/NavigatedScreens.h"
#include "app/SelectionKeeper.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

namespace OVRA {
class OVRA_ServiceLayer;
}

class LibraryWiring : public std::enable_shared_from_this<LibraryWiring> {
public:
    LibraryWiring(const NavigatedScreens& screens, OVRA::OVRA_ServiceLayer& serviceLayer, const BackRouting& routing,
                  const SelectionKeeper& selection);

    // Connects the controls; made through a shared pointer (their handlers hold it
    // weakly, so they do nothing once it is gone).
    void Wire();
    // Once a frame, before the selection is kept.
    void Update();
    // Once a frame, after the selection is kept.
    void FocusOpenedTile();
    void FollowPopulated();

    void OpenDetailsBack();
    void OpenAccount();
    void CloseAccount();

private:
    void WireFilters();
    void WireEmptyPage();
    void FollowDownloads();
    void UpdatePageLabel();
    void UpdateAccountControls();
    bool Narrowed() const;
    void TakeEmptyAction();

    NavigatedScreens screens;
    Ref<OVRA::OVRA_ServiceLayer> serviceLayer;
    const BackRouting& routing;
    const SelectionKeeper& selection;
    Ref<Text> emptyActionLabel;
    bool wasPopulated = false;
    // The course whose tile gets the focus when the grid made again after Back has it.
    std::string focusTile;
    // The page label's text by course count, page size and page.
    KeptText<std::tuple<std::size_t, std::int32_t, std::int32_t>> pageText;
};
