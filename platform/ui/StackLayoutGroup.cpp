#include "platform/ui/StackLayoutGroup.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace {

bool Fills(const RectTransform& child) {
    const LayoutFill* fill = child.GetComponent<LayoutFill>();
    return fill && fill->IsEnabled();
}

} // namespace

// The room the fixed children leave, shared equally among the fill children; one whose
// own size is more than its share keeps its own, and the rest share what is left.
float StackLayoutGroup::FillShare(const std::vector<RectTransform*>& children, float innerLength) const {
    float room = innerLength - spacing * static_cast<float>(children.empty() ? 0 : children.size() - 1);
    int fills = 0;
    for (RectTransform* child : children)
        if (Fills(*child))
            ++fills;
        else
            room -= Along(child->sizeDelta);
    if (fills == 0) return 0;
    // Each round, a fill child larger than the share keeps its own size; the others
    // share what is left, which only shrinks, so a child once out stays out.
    float share = std::max(0.0f, room) / static_cast<float>(fills);
    for (int round = 0; round < fills; ++round) {
        float left = room;
        int sharing = 0;
        for (RectTransform* child : children) {
            if (!Fills(*child)) continue;
            if (Along(child->sizeDelta) > share)
                left -= Along(child->sizeDelta);
            else
                ++sharing;
        }
        const float next = sharing ? std::max(0.0f, left) / static_cast<float>(sharing) : share;
        if (next == share) break;
        share = next;
    }
    return share;
}

float StackLayoutGroup::LengthOf(const RectTransform& child, float fillShare) const {
    return Fills(child) ? std::max(fillShare, Along(child.sizeDelta)) : Along(child.sizeDelta);
}

// What the children need: the fill children their own size.
Vector2 StackLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const {
    (void)currentSize;
    float along = 0, across = 0;
    for (RectTransform* child : children) {
        along += Along(child->sizeDelta);
        across = std::max(across, Across(child->sizeDelta));
    }
    if (!children.empty()) along += spacing * static_cast<float>(children.size() - 1);
    return Vector2(padding.Horizontal(), padding.Vertical()) + FromAxes(along, across);
}

// Measured from the top-left (y down): a row's start is its left, a column's its top,
// so a column's "after" alignment (the bottom) is 1 - AnchorY.
Rect StackLayoutGroup::CellOf(std::size_t index, const std::vector<RectTransform*>& children, Vector2 groupSize) const {
    const RectTransform& child = *children[index];
    const Vector2 inner = groupSize - Vector2(padding.Horizontal(), padding.Vertical());
    const Vector2 start(padding.left, padding.top);
    const Vector2 share(AnchorX(childAlignment), 1 - AnchorY(childAlignment));
    const float fillShare = FillShare(children, Along(inner));
    float line = spacing * static_cast<float>(children.size() - 1);
    for (RectTransform* other : children) line += LengthOf(*other, fillShare);

    float along = Along(start) + std::max(0.0f, Along(inner) - line) * Along(share);
    for (std::size_t i = 0; i < index; ++i) along += LengthOf(*children[i], fillShare) + spacing;
    const float thickness = childForceExpandAcross ? Across(inner) : Across(child.sizeDelta);
    const float across = Across(start) + (Across(inner) - thickness) * Across(share);

    const Vector2 position = FromAxes(along, across);
    const Vector2 size = FromAxes(LengthOf(child, fillShare), thickness);
    return {position.x, position.y, size.x, size.y};
}
