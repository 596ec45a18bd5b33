/*
 * Places a dropdown's open list and turns it into draw items. Place is plain arithmetic on screen
 * pixels with y pointing up, and its layout is what AddItems draws from. Each row's items carry
 * the option index as their part, which the dropdown reads back as currentPart to tell which row
 * was hit.
 */
#include "platform/ui/DropdownList.h"

#include "platform/ui/Dropdown.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kScrollBarWidth = 4; // canvas units
// Far beyond any screen: the blocker covers whatever the display's size.
constexpr float kEverywhere = 1.0e6f;
} // namespace

Rect DropdownListLayout::RowRect(int index) const {
    // Rows are counted down from the top edge: with firstRow 3, option 5 starts two row heights
    // below it.
    float top = list.YMax() - rowHeight * static_cast<float>(index - firstRow);
    return Rect(list.x, top - rowHeight, list.width, rowHeight);
}

DropdownListLayout DropdownList::Place(const Rect& control, float scale, int optionCount, float screenHeight,
                                       int firstRow, int keepInView) {
    DropdownListLayout layout;
    layout.rowHeight = std::max(control.height, kMinRowHeight * scale);
    // An empty list is laid out as one row, which also keeps the bounds of the clamps below valid.
    int count = std::max(1, optionCount);
    float wanted = layout.rowHeight * static_cast<float>(count);
    float roomBelow = std::max(0.0f, control.y), roomAbove = std::max(0.0f, screenHeight - control.YMax());
    // Opens below if everything fits there, or if it fits on neither side and below has at least
    // as much room. With 40-pixel rows, 100 pixels below and 460 above, 10 options need 400 and go
    // above.
    layout.below = wanted <= roomBelow || (wanted > roomAbove && roomBelow >= roomAbove);
    float room = layout.below ? roomBelow : roomAbove;
    // Shows whole rows only, and at least one even where none fits.
    layout.shownRows = std::clamp(static_cast<int>(std::floor(room / layout.rowHeight)), 1, count);

    int lastFirst = count - layout.shownRows;
    if (keepInView >= 0) {
        if (keepInView < firstRow) firstRow = keepInView;
        // Scrolls just far enough to make the row the last one shown: with 11 rows, keeping 15 in
        // view moves firstRow from 0 to 5.
        if (keepInView >= firstRow + layout.shownRows) firstRow = keepInView - layout.shownRows + 1;
    }
    layout.firstRow = std::clamp(firstRow, 0, lastFirst);

    float height = layout.rowHeight * static_cast<float>(layout.shownRows);
    float bottom = layout.below ? control.y - height : control.YMax();
    layout.list = Rect(control.x, bottom, control.width, height);
    return layout;
}

void DropdownList::AddItems(const Dropdown& dropdown, const UiDrawItem& target, const DropdownListLayout& layout,
                            float scale, float fontPixels, std::vector<UiDrawItem>& overlay) {
    UiDrawItem blocker = UiDrawItem::OwnedBy(target, UiDrawKind::Rect,
                                             Rect(-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere),
                                             Color(0, 0, 0, 0), kOutsidePart);
    // Transparent but hit by the pointer, so a click off the rows comes to the dropdown.
    blocker.raycastable = true;
    overlay.push_back(blocker);
    const DropdownListStyle& style = dropdown.listStyle;
    overlay.push_back(UiDrawItem::OwnedBy(target, UiDrawKind::Rect, layout.list, style.background, kOutsidePart));

    int highlighted = dropdown.HighlightedIndex();
    // Bounded by the real option count, so the placeholder row of an empty list reads no option.
    int last = std::min(dropdown.OptionCount(), layout.firstRow + layout.shownRows);
    for (int i = layout.firstRow; i < last; ++i) {
        Rect row = layout.RowRect(i);
        // The highlight is tested first and wins on the selected row.
        Color look = i == highlighted        ? style.highlightedRow
                     : i == dropdown.Value() ? style.selectedRow
                                             : style.background;
        UiDrawItem background = UiDrawItem::OwnedBy(target, UiDrawKind::Rect, row, look, i);
        background.raycastable = true;
        overlay.push_back(background);

        float inset = kTextInset * scale;
        UiDrawItem text = UiDrawItem::OwnedBy(
            target, UiDrawKind::Label, Rect(row.x + inset, row.y, row.width - 2 * inset, row.height), style.text, i);
        // Cuts a long text off at the edges of its row.
        text.clipped = true;
        text.clipRect = row;
        text.text = dropdown.Options()[static_cast<std::size_t>(i)].text;
        text.fontPixels = fontPixels;
        overlay.push_back(std::move(text));
    }

    if (layout.shownRows < dropdown.OptionCount()) {
        float share = static_cast<float>(layout.shownRows) / static_cast<float>(dropdown.OptionCount());
        float height = layout.list.height * share;
        // The bar moves in the same proportion as the rows. With 11 of 20 shown in 440 pixels it
        // is 242 high; at the last position, firstRow 9, the offset is 198 and the bar ends
        // exactly at the bottom.
        float offset = layout.list.height * static_cast<float>(layout.firstRow) /
                       static_cast<float>(dropdown.OptionCount());
        float width = kScrollBarWidth * scale;
        overlay.push_back(
            UiDrawItem::OwnedBy(target, UiDrawKind::Rect,
                                Rect(layout.list.XMax() - width, layout.list.YMax() - offset - height, width, height),
                                style.scrollBar, kOutsidePart));
    }
}
