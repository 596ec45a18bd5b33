/*
 * Adds up the children's widths and takes their greatest height as the preferred size, then reuses
 * that sum to place the row in the group's actual size.
 */
#include "platform/ui/HorizontalLayoutGroup.h"

#include "platform/ui/RectTransform.h"

#include <algorithm>

Vector2 HorizontalLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const {
    (void)currentSize;
    float width = 0, height = 0;
    for (RectTransform* child : children) {
        width += child->sizeDelta.x;
        height = std::max(height, child->sizeDelta.y);
    }
    // The count is unsigned, so without the empty check size() - 1 would wrap to a huge number.
    if (!children.empty()) width += spacing * static_cast<float>(children.size() - 1);
    return {padding.Horizontal() + width, padding.Vertical() + height};
}

Rect HorizontalLayoutGroup::CellOf(std::size_t index, const std::vector<RectTransform*>& children,
                                   Vector2 groupSize) const {
    const RectTransform& child = *children[index];
    float innerWidth = groupSize.x - padding.Horizontal();
    float innerHeight = groupSize.y - padding.Vertical();
    float row = PreferredSizeOf(children, groupSize).x - padding.Horizontal();
    // Slack stops at zero, so a row too wide starts at the left padding and overruns rightwards.
    // With 300 inside, a row of 200 and an AnchorX of 0.5, it starts 50 past the padding.
    float x = padding.left + std::max(0.0f, innerWidth - row) * AnchorX(childAlignment);
    for (std::size_t i = 0; i < index; ++i) x += children[i]->sizeDelta.x + spacing;
    float height = childForceExpandHeight ? innerHeight : child.sizeDelta.y;
    float y = padding.top + (innerHeight - height) * (1 - AnchorY(childAlignment));
    return {x, y, child.sizeDelta.x, height};
}
