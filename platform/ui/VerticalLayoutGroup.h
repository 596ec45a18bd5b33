// Stacks children from the top with spacing between them and padding around. Each
// child keeps its own height (its size delta's y); its width is the group's inner
// width when childForceExpandWidth, else its own, aligned by childAlignment.
#pragma once

#include "platform/ui/LayoutGroup.h"

class VerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childForceExpandWidth = true;

protected:
    Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const override;
    Rect CellOf(std::size_t index, const std::vector<RectTransform*>& children, Vector2 groupSize) const override;
};
