/*
 * Keeps explicit arrow links on the library's tiles and a temporary link back from the control
 * above them. Each update gathers the shown tiles, compares them, the column count and the page
 * buttons' state with what was last linked, and links again for a few updates after a difference.
 * The selection is followed last, because it is judged by the Up links just made.
 */
#include "app/GridKeys.h"

#include "library/OVRA_LessonLibrary.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ResponsiveGridGroup.h"

#include <algorithm>
#include <cmath>

namespace {

// Layouts place new tiles in the frames after they come: links that look at places
// are made again for a few frames.
constexpr int kSettleFrames = 3;

// Screen coordinates, so that tiles and page buttons under different parents can be compared.
Vector2 Centre(const Selectable& control) {
    const RectTransform* rect = control.GetComponent<RectTransform>();
    return rect ? rect->ScreenRect().Center() : Vector2();
}

// Accepts null, which counts as not shown; a control that is visible but not interactable does not
// count either.
bool IsShown(const Selectable* control) {
    return control && control->IsActiveAndEnabled() && control->IsInteractable();
}

} // namespace

void GridKeys::OnUpdate() {
    if (!library) return;
    const std::vector<Selectable*> tiles = ShownTiles();
    const int columns = grid ? grid->ColumnCount() : 0;
    const bool forward = IsShown(library->pageForward.Get()), back = IsShown(library->pageBack.Get());
    // The four-iterator std::equal also notices a different number of tiles. The pointers in
    // `linked` are only compared, not followed, so they may outlast their tiles.
    const bool changed = columns != linkedColumns || forward != pageForwardUsable || back != pageBackUsable ||
                         !std::equal(tiles.begin(), tiles.end(), linked.begin(), linked.end());
    // With 3, the links are made in this update and the next two; another change starts the count
    // again.
    if (changed) settle = kSettleFrames;
    if (settle > 0) {
        --settle;
        // Stored before LinkTiles, which reads the column count from here.
        linkedColumns = columns;
        pageForwardUsable = forward;
        pageBackUsable = back;
        linked.assign(tiles.begin(), tiles.end());
        LinkTiles(tiles);
    }
    FollowSelection(tiles);
}

// Keeps the order of the library's tiles, from which LinkTiles works out rows and columns.
std::vector<Selectable*> GridKeys::ShownTiles() const {
    std::vector<Selectable*> shown;
    for (const Ref<LessonTile>& tile : library->tiles)
        if (tile && tile->Object().ActiveInHierarchy())
            if (Button* button = tile->GetComponent<Button>()) shown.push_back(button);
    return shown;
}

// With 10 tiles in 4 columns, tile 5 sits in row 1, column 1: left 4, right 6, up 1, down 9. Tile
// 6 has nothing at index 10 but is not in the last row, so Down goes to tile 9; from tile 9 it
// goes to the page row.
void GridKeys::LinkTiles(const std::vector<Selectable*>& tiles) {
    const int count = static_cast<int>(tiles.size());
    // At least one column, since the count is 0 without a grid and is divided by below.
    const int columns = std::max(1, linkedColumns);
    const int lastRow = count == 0 ? 0 : (count - 1) / columns;
    for (int i = 0; i < count; ++i) {
        Selectable& tile = *tiles[static_cast<std::size_t>(i)];
        const int row = i / columns, column = i % columns;
        auto at = [&](int index) { return tiles[static_cast<std::size_t>(index)]; };
        Navigation nav;
        nav.mode = NavigationMode::Explicit;
        // The ends of a row get no link, so Left and Right do not run on into the neighbouring
        // row.
        nav.selectOnLeft = column > 0 ? at(i - 1) : nullptr;
        nav.selectOnRight = column < columns - 1 && i + 1 < count ? at(i + 1) : nullptr;
        nav.selectOnUp = row > 0 ? at(i - columns) : NearestAbove(tile, tiles);
        if (i + columns < count)
            nav.selectOnDown = at(i + columns);
        else if (row < lastRow)
            nav.selectOnDown = at(count - 1);
        else
            nav.selectOnDown = PageRowBelow(tile);
        tile.navigation = nav;
    }
}

// The page button whose middle is nearest to the tile's, of those that can be used.
Selectable* GridKeys::PageRowBelow(const Selectable& tile) const {
    // Only the horizontal distance counts. On a tie the back button wins, being tried first; with
    // neither usable the result is null and Down leads nowhere.
    Selectable* best = nullptr;
    float bestDistance = 0;
    const float x = Centre(tile).x;
    for (Selectable* page :
         {static_cast<Selectable*>(library->pageBack.Get()), static_cast<Selectable*>(library->pageForward.Get())}) {
        if (!IsShown(page)) continue;
        float distance = std::fabs(Centre(*page).x - x);
        if (!best || distance < bestDistance) {
            best = page;
            bestDistance = distance;
        }
    }
    return best;
}

// What an automatic move up finds, unless it is another tile.
Selectable* GridKeys::NearestAbove(const Selectable& tile, const std::vector<Selectable*>& tiles) const {
    // Before the layout has placed new tiles, one of them may seem to lie above the first row; the
    // later settling updates ask again.
    Selectable* above = tile.FindSelectable({0, 1});
    if (above && std::find(tiles.begin(), tiles.end(), above) != tiles.end()) return nullptr;
    return above;
}

// Up from a tile to the top bar: that control leads Down back to the tile (and
// elsewhere as it did) until the selection leaves it.
void GridKeys::FollowSelection(const std::vector<Selectable*>& tiles) {
    EventSystem* system = EventSystem::Current();
    SceneObject* selected = system ? system->CurrentSelectedSceneObject() : nullptr;
    // Comes first, so that a control the selection has left gets its own navigation back before
    // another one takes its place in `returnFrom`.
    if (returnFrom && (!selected || selected != &returnFrom->Object())) ReleaseReturn();
    SceneObject* previous = lastSelected.Get();
    lastSelected = selected;
    if (!selected || !previous || selected == previous) return;
    auto isTile = [&](SceneObject* object) {
        return std::any_of(tiles.begin(), tiles.end(), [&](Selectable* tile) { return &tile->Object() == object; });
    };
    if (!isTile(previous) || isTile(selected)) return;
    Selectable* from = previous->GetComponent<Selectable>();
    Selectable* to = selected->GetComponent<Selectable>();
    // The control must be the one the tile's Up link names; a page button reached by Down keeps
    // its navigation.
    if (!from || !to || from->navigation.selectOnUp.Get() != to) return;
    returnFromNavigation = to->navigation;
    Navigation back;
    back.mode = NavigationMode::Explicit;
    // Looked up while the control still has its own navigation, because the explicit links replace
    // it below.
    back.selectOnUp = to->FindSelectableOnUp();
    back.selectOnLeft = to->FindSelectableOnLeft();
    back.selectOnRight = to->FindSelectableOnRight();
    back.selectOnDown = from;
    to->navigation = back;
    returnFrom = to;
}

// Clearing the reference keeps the saved navigation from being written back a second time.
void GridKeys::ReleaseReturn() {
    if (Selectable* control = returnFrom.Get()) control->navigation = returnFromNavigation;
    returnFrom = nullptr;
}
