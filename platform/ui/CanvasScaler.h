// How a root canvas scales with the screen: a constant factor, or scaled so that a
// reference resolution fits the screen, matching the width (0), the height (1) or a
// logarithmic blend of both, or expanding / shrinking to keep it all visible / full.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Vector2.h"

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

class CanvasScaler : public Component {
public:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    float scaleFactor = 1;
    Vector2 referenceResolution{800, 600};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0;

    void SetReferenceResolution(Vector2 value) { referenceResolution = value; }
    // The factor for a screen of this size (pure).
    float ComputeScaleFactor(float screenWidth, float screenHeight) const;
};
