// Lines children up along one axis, a row from the left or a column from the top,
// with spacing between them and padding around. Along the axis each child keeps its
// own size (its size delta's x in a row, y in a column); across it the child takes
// the group's inner size when childForceExpandAcross, else keeps its own. The line
// is aligned inside the rectangle by childAlignment, so a row aligned to the right
// grows to the left and a column aligned to the bottom grows upwards: a new child
// moves the others over, a hidden one takes no room, with no arithmetic at the call
// site. A child with a LayoutFill takes the room the others leave along the axis.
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
    // What each fill child gets along the axis in a group this long inside, and a
    // child's length along the axis given that.
    float FillShare(const std::vector<RectTransform*>& children, float innerLength) const;
    float LengthOf(const RectTransform& child, float fillShare) const;
    // A size's part along the axis and across it, and back.
    float Along(Vector2 size) const { return axis == StackAxis::Horizontal ? size.x : size.y; }
    float Across(Vector2 size) const { return axis == StackAxis::Horizontal ? size.y : size.x; }
    Vector2 FromAxes(float along, float across) const {
        return axis == StackAxis::Horizontal ? Vector2(along, across) : Vector2(across, along);
    }
};

class HorizontalLayoutGroup : public StackLayoutGroup {
public:
    HorizontalLayoutGroup() : StackLayoutGroup(StackAxis::Horizontal) {}
};

class VerticalLayoutGroup : public StackLayoutGroup {
public:
    VerticalLayoutGroup() : StackLayoutGroup(StackAxis::Vertical) {}
};
