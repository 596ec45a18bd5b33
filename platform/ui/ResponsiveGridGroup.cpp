/*
 * Lays children out in equal cells whose column count follows the group's width. Measuring and
 * placing both go through ColumnCount and CellSize, so for the same width the measured rows match
 * the placed ones. The stored pixelsPerUnit affects only the choice of columns; cell sizes stay in
 * canvas units.
 */
#include "platform/ui/ResponsiveGridGroup.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

void ResponsiveGridGroup::TakeCanvasScale() {
    // Stays 1 without a canvas or a positive scale, so widths then compare in canvas units.
    pixelsPerUnit = 1;
    if (!breakpointsOnScreen) return;
    RectTransform* rect = OwnRect();
    Canvas* canvas = rect ? rect->RootCanvas() : nullptr;
    if (canvas && canvas->ScaleFactor() > 0) pixelsPerUnit = canvas->ScaleFactor();
}

int ResponsiveGridGroup::ColumnCount() const {
    RectTransform* rect = OwnRect();
    return ColumnCount(rect ? rect->Width() : 0);
}

int ResponsiveGridGroup::ColumnCount(float width) const {
    const float inner = (width - padding.Horizontal()) * pixelsPerUnit;
    int columns = breakpoints.empty() ? 1 : breakpoints.front().columns;
    // The last breakpoint reached wins, hence the ascending order: at scale 2, 600 inner units
    // count as 1200 and take 4 default columns.
    for (const Breakpoint& point : breakpoints)
        if (inner >= point.minWidth) columns = point.columns;
    // At least 1, because callers divide by it.
    return std::max(1, columns);
}

Vector2 ResponsiveGridGroup::CellSize(float width) const {
    const int columns = ColumnCount(width);
    const float inner = width - padding.Horizontal() - spacing.x * static_cast<float>(columns - 1);
    const float cellWidth = std::max(0.0f, inner / static_cast<float>(columns));
    return {cellWidth, cellAspect > 0 ? cellWidth * cellAspect + cellExtraHeight : cellHeight};
}

Vector2 ResponsiveGridGroup::PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const {
    const int count = static_cast<int>(children.size());
    const int columns = ColumnCount(currentSize.x);
    // Rounds up: 7 children in 3 columns give 9 / 3 = 3 rows; no children give 0.
    const int rows = (count + columns - 1) / columns;
    const float height = static_cast<float>(rows) * CellSize(currentSize.x).y +
                         spacing.y * static_cast<float>(std::max(0, rows - 1));
    return {currentSize.x, padding.Vertical() + height};
}

Rect ResponsiveGridGroup::CellOf(std::size_t index, const std::vector<RectTransform*>& children,
                                 Vector2 groupSize) const {
    (void)children;
    const int columns = ColumnCount(groupSize.x);
    const Vector2 cell = CellSize(groupSize.x);
    // With 3 columns, index 4 lands in column 1, row 1.
    const int column = static_cast<int>(index) % columns;
    const int row = static_cast<int>(index) / columns;
    return {padding.left + static_cast<float>(column) * (cell.x + spacing.x),
            padding.top + static_cast<float>(row) * (cell.y + spacing.y), cell.x, cell.y};
}
