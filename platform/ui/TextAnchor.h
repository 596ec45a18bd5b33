// Where content sits inside a rectangle: text alignment and the alignment of the
// children of layout groups.
#pragma once

#include "platform/text/TextAlign.h"

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// 0 left / 0.5 centre / 1 right, and 1 upper / 0.5 middle / 0 lower.
inline float AnchorX(TextAnchor anchor) { return static_cast<float>(static_cast<int>(anchor) % 3) * 0.5f; }
inline float AnchorY(TextAnchor anchor) { return 1.0f - static_cast<float>(static_cast<int>(anchor) / 3) * 0.5f; }

// The text alignment across a box of an anchor.
inline TextAlign TextAlignOf(TextAnchor anchor) {
    float x = AnchorX(anchor);
    return x < 0.25f ? TextAlign::Left : x > 0.75f ? TextAlign::Right : TextAlign::Center;
}
