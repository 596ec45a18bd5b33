// How the arrows move over the library grid. Rules:
// - Up and Down go from a tile to the tile of the same column in the row above or
//   below (the last tile when the row below is shorter); the view scrolls to it
//   (ScrollExtension), so Down from the last visible row scrolls.
// - Up from the first row goes to the top bar's control above the tile; Down from
//   that control comes back to the same tile while it is still selected.
// - Down from the last row goes to the page row (the forward or back button nearest
//   to the tile), and only from the last row.
// - Left and Right go along the row.
// The tiles' navigation is made again whenever the page's tiles change.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Selectable.h"

#include <cstdint>
#include <vector>

class Selectable;
class SceneObject;
class ResponsiveGridGroup;

namespace OVRA {
class OVRA_LessonLibrary;
}

class GridKeys : public Component {
public:
    Ref<OVRA::OVRA_LessonLibrary> library;
    Ref<ResponsiveGridGroup> grid;

    void OnUpdate() override;

private:
    std::vector<Selectable*> ShownTiles() const;
    void LinkTiles(const std::vector<Selectable*>& tiles);
    Selectable* PageRowBelow(const Selectable& tile) const;
    Selectable* NearestAbove(const Selectable& tile, const std::vector<Selectable*>& tiles) const;
    void FollowSelection(const std::vector<Selectable*>& tiles);
    void ReleaseReturn();

    std::vector<const Selectable*> linked;
    bool pageForwardUsable = false, pageBackUsable = false;
    int linkedColumns = 0;
    Ref<SceneObject> lastSelected;
    // The top bar's control reached by Up from a tile, its own navigation while it
    // leads back down to that tile, and the tile.
    Ref<Selectable> returnFrom;
    Navigation returnFromNavigation;
    int settle = 0;
};
