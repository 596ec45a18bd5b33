// The five numbers that place a rect transform inside its parent's rectangle. Pure
// arithmetic shared by every backend: size = parent size * (anchorMax - anchorMin) +
// sizeDelta; the pivot sits at the anchor reference point (the anchors' rectangle
// interpolated by the pivot) plus anchoredPosition.
#pragma once

#include "platform/render/Rect.h"
#include "platform/render/Vector2.h"

struct RectLayout {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};

    // Size inside a parent of the given size.
    Vector2 SizeIn(Vector2 parentSize) const { return Vector2::Scale(parentSize, anchorMax - anchorMin) + sizeDelta; }
    // The pivot's position in the parent's rectangle coordinates (parentRect is the
    // parent's own rectangle relative to its pivot).
    Vector2 PivotPositionIn(const Rect& parentRect) const {
        Vector2 reference(anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                          anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y);
        return parentRect.Min() + Vector2::Scale(parentRect.Size(), reference) + anchoredPosition;
    }
    // The rectangle relative to the pivot, for a given size.
    Rect RectOfSize(Vector2 size) const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
};
