/*
 * Maps the screen's width-to-height ratio linearly to a field of view in each frame.
 */
#include "support/CameraAspectAdjustment.h"

#include "platform/render/Screen.h"

float CameraAspectAdjustment::Map(float value, float x0, float x1, float y0, float y1) {
    // x0 and x1 must differ, as their difference is the divisor.
    const double slope = (static_cast<double>(y1) - y0) / (static_cast<double>(x1) - x0);
    return static_cast<float>(slope * (static_cast<double>(value) - x0) + y0);
}

void CameraAspectAdjustment::OnStart() { cam = GetComponent<Camera>(); }

void CameraAspectAdjustment::OnUpdate() {
    aspect = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
    // An aspect of 1.16995, midway between the default limits, gives 47.5.
    if (cam) cam->fieldOfView = Map(aspect, minAspect, maxAspect, minFOV, maxFOV);
}
