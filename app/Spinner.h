// Turns its object's transform at a steady rate: the motion of the start screen's
// background until the themed background takes its place.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Vector3.h"

class Spinner : public Component {
public:
    Vector3 degreesPerSecond{0, 20, 0};

    void OnUpdate() override;
};
