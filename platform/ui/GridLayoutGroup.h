// Places children in a grid of equal cells, row by row from the top-left, each cell
// cellSize with spacing between cells and padding around; the grid block is
// aligned inside the rectangle by childAlignment. The column count follows the
// width (Flexible) or is fixed (FixedColumnCount / FixedRowCount).
#pragma once

#include "platform/ui/LayoutGroup.h"

enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    // Columns and rows for this many children in a rectangle this wide.
    int ColumnCount(int childCount, float width) const;
    int RowCount(int childCount, float width) const;

protected:
    Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const override;
    Rect CellOf(std::size_t index, const std::vector<RectTransform*>& children, Vector2 groupSize) const override;
};
