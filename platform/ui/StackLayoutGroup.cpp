#include "platform/ui/StackLayoutGroup.h"

#include "platform/core/SceneObject.h"
#include "platform/ui/LayoutFill.h"
#include "platform/ui/LayoutShrink.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace {

bool Fills(const RectTransform& child) {
    const LayoutFill* fill = child.GetComponent<LayoutFill>();
    return fill && fill->IsEnabled();
}

const LayoutShrink* Shrinks(const RectTransform& child) {
    const LayoutShrink* shrink = child.GetComponent<LayoutShrink>();
    return shrink && shrink->IsEnabled() ? shrink : nullptr;
}

} // namespace

// Own sizes first; the room they leave goes to the fill children, and when there is
// none the shrink children give up what the line runs over.
const std::vector<float>& StackLayoutGroup::Lengths(const std::vector<RectTransform*>& children,
                                                    float innerLength) const {
    std::vector<float>& lengths = lengthsKept;
    lengths.clear();
    float line = spacing * static_cast<float>(children.empty() ? 0 : children.size() - 1);
    for (RectTransform* child : children) {
        lengths.push_back(Along(OwnSizeOf(*child)));
        line += lengths.back();
    }
    if (line > innerLength) {
        Shrink(children, lengths, line - innerLength);
        return lengths;
    }
    const float share = FillShare(children, lengths, innerLength - line);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (Fills(*children[i])) lengths[i] = std::max(lengths[i], share);
    return lengths;
}

// The room the own sizes leave plus the fill children's own sizes, shared equally
// among the fill children; one whose own size is more than its share keeps its own,
// and the rest share what is left.
float StackLayoutGroup::FillShare(const std::vector<RectTransform*>& children, const std::vector<float>& own,
                                  float room) const {
    int fills = 0;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (Fills(*children[i])) {
            ++fills;
            room += own[i];
        }
    if (fills == 0) return 0;
    // Each round, a fill child larger than the share keeps its own size; the others
    // share what is left, which only shrinks, so a child once out stays out.
    float share = room / static_cast<float>(fills);
    for (int round = 0; round < fills; ++round) {
        float left = room;
        int sharing = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (!Fills(*children[i])) continue;
            if (own[i] > share)
                left -= own[i];
            else
                ++sharing;
        }
        const float next = sharing ? std::max(0.0f, left) / static_cast<float>(sharing) : share;
        if (next == share) break;
        share = next;
    }
    return share;
}

// Each shrink child gives the same part of what it can give (its own size less its
// least), as much as the overflow needs and no more than all of it.
void StackLayoutGroup::Shrink(const std::vector<RectTransform*>& children, std::vector<float>& lengths,
                              float overflow) const {
    float slack = 0;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (const LayoutShrink* shrink = Shrinks(*children[i])) slack += std::max(0.0f, lengths[i] - shrink->least);
    if (slack <= 0) return;
    const float part = std::min(1.0f, overflow / slack);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (const LayoutShrink* shrink = Shrinks(*children[i]))
            lengths[i] -= std::max(0.0f, lengths[i] - shrink->least) * part;
}

// What the children need: each its own size.
Vector2 StackLayoutGroup::PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const {
    (void)currentSize;
    float along = 0, across = 0;
    for (RectTransform* child : children) {
        const Vector2 own = OwnSizeOf(*child);
        along += Along(own);
        across = std::max(across, Across(own));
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
    const std::vector<float>& lengths = Lengths(children, Along(inner));
    float line = spacing * static_cast<float>(children.size() - 1);
    for (float length : lengths) line += length;

    float along = Along(start) + std::max(0.0f, Along(inner) - line) * Along(share);
    for (std::size_t i = 0; i < index; ++i) along += lengths[i] + spacing;
    const float thickness = childForceExpandAcross ? Across(inner) : Across(OwnSizeOf(child));
    const float across = Across(start) + (Across(inner) - thickness) * Across(share);

    const Vector2 position = FromAxes(along, across);
    const Vector2 size = FromAxes(lengths[index], thickness);
    return {position.x, position.y, size.x, size.y};
}
