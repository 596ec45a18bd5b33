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

float StackLayoutGroup::FillShare(const std::vector<RectTransform*>& children, float innerLength) const {
    float taken = spacing * static_cast<float>(children.empty() ? 0 : children.size() - 1);
    int fills = 0;
    for (RectTransform* child : children)
        if (Fills(*child))
            ++fills;
        else
            taken += Along(child->sizeDelta);
    return fills ? std::max(0.0f, innerLength - taken) / static_cast<float>(fills) : 0;
}

float StackLayoutGroup::LengthOf(const RectTransform& child, float fillShare) const {
    return Fills(child) ? fillShare : Along(child.sizeDelta);
}

// What the children need: the fill children nothing along the axis.
Vector2 StackLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const {
    (void)currentSize;
    float along = 0, across = 0;
    for (RectTransform* child : children) {
        if (!Fills(*child)) along += Along(child->sizeDelta);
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
