// Pins the object to a point of a camera's view each time that camera has rendered:
// x and y in viewport units (0,0 bottom-left, 1,1 top-right), z the distance in front.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Vector3.h"

class Anchor3D : public Component {
public:
    Ref<Camera> target;
    Vector3 anchoredPosition{0, 0, 0};

    void OnCameraRendered(Component& camera) override;
};
