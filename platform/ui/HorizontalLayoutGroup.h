// Lines children up from the left with spacing between them and padding around.
// Each child keeps its own width (its size delta's x); its height is the group's
// inner height when childForceExpandHeight, else its own. The row is aligned inside
// the rectangle by childAlignment, so a row aligned to the right grows to the left:
// a new child moves the others over, with no arithmetic at the call site.
#pragma once

#include "platform/ui/LayoutGroup.h"

class HorizontalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandHeight = true;

protected:
    Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const override;
    Rect CellOf(std::size_t index, const std::vector<RectTransform*>& children, Vector2 groupSize) const override;
};
