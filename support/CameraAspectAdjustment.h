// Sets the camera's vertical field of view from the screen's aspect ratio, so the
// background keeps its framing: narrower views on wider screens. Not clamped, so
// shapes beyond the limits extrapolate.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"

class CameraAspectAdjustment : public Component {
public:
    float aspect = 0;
    float minAspect = 0.5626f;
    float maxAspect = 1.7773f;
    float minFOV = 60;
    float maxFOV = 35;
    Ref<Camera> cam;

    // (y1 - y0) / (x1 - x0) * (value - x0) + y0, in double precision.
    static float Map(float value, float x0, float x1, float y0, float y1);

    void OnStart() override;
    void OnUpdate() override;
};
