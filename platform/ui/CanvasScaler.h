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
    // The desktop's scale and the text size enlarge the canvas only while it keeps at
    // least this many units across (0: no such bound), so a screen laid out for that
    // width never overlaps itself; the fitted factor alone is never cut.
    float narrowestWidth = 0;

    void SetReferenceResolution(Vector2 value) { referenceResolution = value; }
    // The factor for a screen of this size (pure).
    float ComputeScaleFactor(float screenWidth, float screenHeight) const;
    // The factor a canvas uses: the fitted one, never below the desktop's scale where
    // the desktop is scaled up (so text has the physical size of other programs'), times
    // the user's text size (pure).
    float WithDesktopScale(float fitted, float desktopScale, float textScale, float screenWidth) const;
};
