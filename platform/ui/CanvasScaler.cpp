#include "platform/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

float CanvasScaler::WithDesktopScale(float fitted, float desktopScale, float textScale, float screenWidth) const {
    float scale = desktopScale > 1 ? std::max(fitted, desktopScale) : fitted;
    scale *= textScale > 0 ? textScale : 1;
    // Enlarged at most to where the canvas is its narrowest; never cut below the fit.
    if (narrowestWidth > 0 && screenWidth > 0) scale = std::min(scale, std::max(fitted, screenWidth / narrowestWidth));
    return scale;
}

float CanvasScaler::ComputeScaleFactor(float screenWidth, float screenHeight) const {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    // Keeps zero and negative sizes away from the divisions and logarithms below.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenWidth <= 0 || screenHeight <= 0) return 1;
    float wide = screenWidth / referenceResolution.x;
    float tall = screenHeight / referenceResolution.y;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand: return std::min(wide, tall);
    case ScreenMatchMode::Shrink: return std::max(wide, tall);
    case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending in log space keeps a half-way match symmetric between the two.
    float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // For 1600 x 600 against 800 x 600 the logs are 1 and 0, so a match of 0.5 gives 2^0.5, about
    // 1.41.
    float logWidth = std::log2(wide), logHeight = std::log2(tall);
    return std::pow(2.0f, logWidth + (logHeight - logWidth) * match);
}
