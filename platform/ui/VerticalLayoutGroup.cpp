#include "platform/ui/VerticalLayoutGroup.h"

#include "platform/ui/RectTransform.h"

#include <algorithm>

Vector2 VerticalLayoutGroup::PreferredSize(Vector2 currentSize) const {
    (void)currentSize;
    auto children = LayoutChildren();
    float width = 0, height = 0;
    for (RectTransform* child : children) {
        width = std::max(width, child->sizeDelta.x);
        height += child->sizeDelta.y;
    }
    if (!children.empty()) height += spacing * static_cast<float>(children.size() - 1);
    return {padding.Horizontal() + width, padding.Vertical() + height};
}

Rect VerticalLayoutGroup::CellOf(int index, int count, const RectTransform& child, Vector2 groupSize) const {
    (void)count;
    auto children = LayoutChildren();
    float innerWidth = groupSize.x - padding.Horizontal();
    float innerHeight = groupSize.y - padding.Vertical();
    float stack = PreferredSize(groupSize).y - padding.Vertical();
    float y = padding.top + std::max(0.0f, innerHeight - stack) * (1 - AnchorY(childAlignment));
    for (int i = 0; i < index; ++i) y += children[static_cast<std::size_t>(i)]->sizeDelta.y + spacing;
    float width = childForceExpandWidth ? innerWidth : child.sizeDelta.x;
    float x = padding.left + (innerWidth - width) * AnchorX(childAlignment);
    return {x, y, width, child.sizeDelta.y};
}
