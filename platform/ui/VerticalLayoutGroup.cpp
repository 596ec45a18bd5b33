/*
 * Measures a column of children and places each one in it, working from the children's size
 * deltas. Placement asks for the preferred height again to learn how much room is left over.
 */
#include "platform/ui/VerticalLayoutGroup.h"

#include "platform/ui/RectTransform.h"

#include <algorithm>

Vector2 VerticalLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const {
    (void)currentSize;
    float width = 0, height = 0;
    for (RectTransform* child : children) {
        width = std::max(width, child->sizeDelta.x);
        height += child->sizeDelta.y;
    }
    if (!children.empty()) height += spacing * static_cast<float>(children.size() - 1);
    return {padding.Horizontal() + width, padding.Vertical() + height};
}

Rect VerticalLayoutGroup::CellOf(std::size_t index, const std::vector<RectTransform*>& children,
                                 Vector2 groupSize) const {
    const RectTransform& child = *children[index];
    float innerWidth = groupSize.x - padding.Horizontal();
    float innerHeight = groupSize.y - padding.Vertical();
    float stack = PreferredSizeOf(children, groupSize).y - padding.Vertical();
    // Spare height shifts the whole stack: inner height 100, stack 60 and an AnchorY of 0.5 start
    // it 20 past the top padding. A stack taller than the group gets no shift and runs over the
    // end.
    float y = padding.top + std::max(0.0f, innerHeight - stack) * (1 - AnchorY(childAlignment));
    for (std::size_t i = 0; i < index; ++i) y += children[i]->sizeDelta.y + spacing;
    float width = childForceExpandWidth ? innerWidth : child.sizeDelta.x;
    float x = padding.left + (innerWidth - width) * AnchorX(childAlignment);
    return {x, y, width, child.sizeDelta.y};
}
