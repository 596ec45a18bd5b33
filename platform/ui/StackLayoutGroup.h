// Lines children up along one axis, a row from the left or a column from the top,
// with spacing between them and padding around. Along the axis each child keeps its
// own size (its size delta's x in a row, y in a column); across it the child takes
// the group's inner size when childForceExpandAcross, else keeps its own. The line
// is aligned inside the rectangle by childAlignment, so a row aligned to the right
// grows to the left and a column aligned to the bottom grows upwards: a new child
// moves the others over, a hidden one takes no room, with no arithmetic at the call
// site. A child with a LayoutFill takes the room the others leave along the axis; a
// child with a LayoutShrink gives up room when the others' own sizes do not fit. A
// child that is a group sized to its content (a ContentSizeFitter) counts with the
// size its own children need, so rows nest in columns and rows.
// HorizontalLayoutGroup and VerticalLayoutGroup are its two faces.
#pragma once

#include "platform/ui/LayoutGroup.h"

#include <vector>

enum class StackAxis { Horizontal, Vertical };

class StackLayoutGroup : public LayoutGroup {
public:
    explicit StackLayoutGroup(StackAxis axis) : axis(axis) {}

    StackAxis axis;
    float spacing = 0;
    bool childForceExpandAcross = true;

protected:
    Vector2 PreferredSizeOf(const std::vector<RectTransform*>& children, Vector2 currentSize) const override;
    Rect CellOf(std::size_t index, const std::vector<RectTransform*>& children, Vector2 groupSize) const override;

private:
    // Each child's length along the axis in a group this long inside (in a list the
    // group keeps, as every child's layout asks for it).
    const std::vector<float>& Lengths(const std::vector<RectTransform*>& children, float innerLength) const;
    // What each fill child gets along the axis, from the room its own sizes leave.
    float FillShare(const std::vector<RectTransform*>& children, const std::vector<float>& own, float room) const;
    // The shrink children's lengths narrowed so the line gives up `overflow`.
    void Shrink(const std::vector<RectTransform*>& children, std::vector<float>& lengths, float overflow) const;
    // A size's part along the axis and across it, and back.
    float Along(Vector2 size) const { return axis == StackAxis::Horizontal ? size.x : size.y; }
    float Across(Vector2 size) const { return axis == StackAxis::Horizontal ? size.y : size.x; }
    Vector2 FromAxes(float along, float across) const {
        return axis == StackAxis::Horizontal ? Vector2(along, across) : Vector2(across, along);
    }

    mutable std::vector<float> lengthsKept;
};

class HorizontalLayoutGroup : public StackLayoutGroup {
public:
    HorizontalLayoutGroup() : StackLayoutGroup(StackAxis::Horizontal) {}
};

class VerticalLayoutGroup : public StackLayoutGroup {
public:
    VerticalLayoutGroup() : StackLayoutGroup(StackAxis::Vertical) {}
};
