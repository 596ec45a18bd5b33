/*
 * Works out the grid's column and row counts, the size it would like and the rectangle of each
 * cell. Everything rests on ColumnCount, so rows and cells agree for the same width. Positions are
 * measured from the group's top-left corner, with y growing downwards.
 */
#include "platform/ui/GridLayoutGroup.h"

#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

int GridLayoutGroup::ColumnCount(int childCount, float width) const {
    switch (constraint) {
    case GridConstraint::FixedColumnCount: return std::max(1, constraintCount);
    case GridConstraint::FixedRowCount: {
        int rows = std::max(1, constraintCount);
        // Rounds up, so 7 children in 3 rows need 3 columns.
        return std::max(1, (childCount + rows - 1) / rows);
    }
    case GridConstraint::Flexible: break;
    }
    float step = cellSize.x + spacing.x;
    // Cells without a positive step cannot be divided into the width, so all go in one row.
    if (step <= 0) return std::max(1, childCount);
    // A little slack so that a width made for n cells holds n cells despite rounding.
    float room = width - padding.Horizontal() + spacing.x + 0.001f;
    // The last cell needs no spacing after it, hence the extra spacing in room: width 320, cells
    // of 100 and spacing 10 give 330 / 110 = 3 columns.
    return std::max(1, static_cast<int>(std::floor(room / step)));
}

int GridLayoutGroup::RowCount(int childCount, float width) const {
    if (childCount <= 0) return 0;
    int columns = ColumnCount(childCount, width);
    return (childCount + columns - 1) / columns;
}

Vector2 GridLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const {
    int count = static_cast<int>(children.size());
    // A flexible grid asks for a nearly square shape, 4 columns for 10 children, while its height
    // follows the rows at the present width.
    int columns = constraint == GridConstraint::Flexible
                      ? std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))))
                      : ColumnCount(count, currentSize.x);
    int rowsForWidth = RowCount(count, currentSize.x);
    float width = padding.Horizontal() + columns * cellSize.x + std::max(0, columns - 1) * spacing.x;
    float height = padding.Vertical() + rowsForWidth * cellSize.y + std::max(0, rowsForWidth - 1) * spacing.y;
    return {width, height};
}

Rect GridLayoutGroup::CellOf(std::size_t place, const std::vector<RectTransform*>& children, Vector2 groupSize) const {
    int count = static_cast<int>(children.size());
    int index = static_cast<int>(place);
    int columns = ColumnCount(count, groupSize.x);
    int rows = (count + columns - 1) / columns;
    // Two children in a five-column grid are aligned as a block of two.
    int usedColumns = std::min(columns, count);
    float blockWidth = usedColumns * cellSize.x + std::max(0, usedColumns - 1) * spacing.x;
    float blockHeight = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    float innerWidth = groupSize.x - padding.Horizontal();
    float innerHeight = groupSize.y - padding.Vertical();
    float startX = padding.left + (innerWidth - blockWidth) * AnchorX(childAlignment);
    // The anchor grows upwards and y downwards, hence the 1 minus.
    float startY = padding.top + (innerHeight - blockHeight) * (1 - AnchorY(childAlignment));
    int column = index % columns, row = index / columns;
    return {startX + column * (cellSize.x + spacing.x), startY + row * (cellSize.y + spacing.y), cellSize.x,
            cellSize.y};
}
