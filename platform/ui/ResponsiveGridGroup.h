// A grid whose column count follows its width: the columns of the widest breakpoint
// the inner width reaches (3, 4 or 6 by default, as the style guide asks at 800,
// 1280 and 1920 pixels wide), cells sharing the width equally with spacing between
// them, row by row from the top-left. A cell's height is its width times cellAspect
// plus cellExtraHeight (a 16:9 cover and the text under it), or cellHeight when
// cellAspect is 0. PreferredSize gives the height its rows need, for a content size
// fitter. With breakpointsOnScreen the widths are compared in the screen's pixels (the
// canvas's scale taken each frame), so a window that grows gains columns even where
// the canvas keeps its size in canvas units.
#pragma once

#include "platform/ui/LayoutGroup.h"

#include <vector>

class ResponsiveGridGroup : public LayoutGroup {
public:
    struct Breakpoint {
        float minWidth; // inner width from which these columns are used
        int columns;
    };
    // Ascending by minWidth; the first applies below every other.
    std::vector<Breakpoint> breakpoints{{0, 3}, {1000, 4}, {1600, 6}};
    Vector2 spacing{24, 24};
    float cellAspect = 0;
    float cellExtraHeight = 0;
    float cellHeight = 100;
    bool breakpointsOnScreen = false;

    // The columns for a group this wide (padding included) and the size of a cell.
    int ColumnCount(float width) const;
    Vector2 CellSize(float width) const;
    // The same for the group's own width.
    int ColumnCount() const;

    void OnEnable() override { TakeCanvasScale(); }
    void OnUpdate() override { TakeCanvasScale(); }

protected:
    Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const override;
    Rect CellOf(std::size_t index, const std::vector<RectTransform*>& children, Vector2 groupSize) const override;

private:
    void TakeCanvasScale();
    // Screen pixels per unit of the group's width, as of this frame.
    float pixelsPerUnit = 1;
};
