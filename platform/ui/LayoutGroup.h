// The base of layouts that place the children of their object: the active children
// with a RectTransform, in sibling order, inactive ones skipped. The placement is
// computed on demand (RectTransform::EffectiveLayout asks the parent's enabled
// group), so the children's own layout fields are ignored while a group drives
// them. PreferredSize is what the children need, for a content size fitter.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Vector2.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/RectOffset.h"
#include "platform/ui/TextAnchor.h"

#include <vector>

class RectTransform;

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // The children it places, in order.
    std::vector<RectTransform*> LayoutChildren() const;
    // The layout of one of them in a group of this size, or false when the child
    // is not one it places.
    bool ChildLayout(const RectTransform& child, Vector2 groupSize, RectLayout& out) const;
    // What the children need, given the size the group has before fitting.
    Vector2 PreferredSize(Vector2 currentSize) const { return PreferredSizeOf(PlacedChildren(), currentSize); }

protected:
    // The same for the children it places (as PlacedChildren gives them).
    virtual Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const = 0;
    // The rectangle of children[index] measured from the group rectangle's top-left
    // corner (x right, y down), given the group's size.
    virtual Rect CellOf(std::size_t index, const std::vector<RectTransform*>& children, Vector2 groupSize) const = 0;
    RectTransform* OwnRect() const;
    // A child's own size: its size delta, or along the axes its ContentSizeFitter fits,
    // what its own group's children need.
    static Vector2 OwnSizeOf(const RectTransform& child);

private:
    // LayoutChildren into a list the group keeps: every element's layout asks its
    // parent's group, each frame.
    const std::vector<RectTransform*>& PlacedChildren() const;
    void AppendLayoutChildren(std::vector<RectTransform*>& into) const;

    mutable std::vector<RectTransform*> placed;
};
