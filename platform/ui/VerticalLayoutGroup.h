// Stacks children from the top with spacing between them and padding around. Each
// child keeps its own height (its size delta's y); its width is the group's inner
// width when childForceExpandWidth, else its own, aligned by childAlignment.
#pragma once

#include "platform/ui/LayoutGroup.h"

class VerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true;

    Vector2 PreferredSize(Vector2 currentSize) const override;

protected:
    Rect CellOf(int index, int count, const RectTransform& child, Vector2 groupSize) const override;
};
