// The open list of a dropdown, laid out and turned into draw items. Rows are as tall as
// the control (at least 20 canvas units) and as wide; the list hangs below the control
// when it fits, else above it, else on the side with more room with as many rows as
// fit there, scrolled so the highlighted row shows. Its items go to the overlay:
// first an invisible blocker over the whole screen (a press anywhere outside the rows
// lands on the dropdown as kOutsidePart), then the list's background, then each shown
// row (its part is the option's index) with its text, and a scroll bar when rows are
// hidden. The selected option has the selected look, the highlighted one the hovered
// look, in the dropdown's listStyle.
#pragma once

#include "platform/render/Color.h"
#include "platform/render/Rect.h"
#include "platform/ui/UiDrawItem.h"

#include <vector>

class Dropdown;

// The colours of an open list (a scene may set them to its own look).
struct DropdownListStyle {
    Color background{1, 1, 1, 1};
    Color selectedRow{200 / 255.0f, 215 / 255.0f, 240 / 255.0f, 1};
    Color highlightedRow{225 / 255.0f, 235 / 255.0f, 250 / 255.0f, 1};
    Color text{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
    Color scrollBar{0.6f, 0.6f, 0.6f, 1};
};

struct DropdownListLayout {
    Rect list;
    float rowHeight = 0;
    int firstRow = 0;
    int shownRows = 0;
    bool below = true;

    Rect RowRect(int index) const;
};

class DropdownList {
public:
    static constexpr int kOutsidePart = -2;
    static constexpr float kMinRowHeight = 20;    // canvas units
    static constexpr float kTextInset = 10;       // canvas units
    static constexpr float kCaptionFontSize = 14; // canvas units, without a caption label

    // control: the dropdown's screen rectangle; scale: pixels per canvas unit.
    // firstRow is where the list was scrolled to; keepInView a row that must show (-1 none).
    static DropdownListLayout Place(const Rect& control, float scale, int optionCount, float screenHeight, int firstRow,
                                    int keepInView);
    static void AddItems(const Dropdown& dropdown, const UiDrawItem& target, const DropdownListLayout& layout,
                         float scale, float fontPixels, std::vector<UiDrawItem>& overlay);
};
