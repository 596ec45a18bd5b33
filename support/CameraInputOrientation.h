// Drives the animated background camera: advances its animation (normalized time
// and a speed modifier), lets a finger drag tilt it, slows the animation to a stop
// while a finger drags sideways, and holds it still when the user asked for reduced
// motion. The per-frame step sets the animation; the late step (after the animation
// posed the camera) reads the touch and applies the tilt, removing any roll.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/render/Quaternion.h"
#include "platform/render/Vector2.h"
#include "platform/ui/Animator.h"
#include "settings/AppSettings.h"

#include <cstdint>

class CameraInputOrientation : public Component {
public:
    Ref<AppSettings> settings;
    float scaleInfluence = 25;
    std::int32_t xLimit = 0;
    std::int32_t yLimit = 0;
    Vector2 initalPosition{0, 0};
    Vector2 delta{0, 0};
    Quaternion input = Quaternion::Identity();
    Ref<Animator> animator;
    float target = 1;
    float t = 0;

    static constexpr float kSpeedStep = 0.05f;

    void OnStart() override;
    void OnUpdate() override;
    void OnLateUpdate() override;

private:
    bool HoldForReducedMotion();
    void AdvanceAnimation();
    void ReadTouch();
    Quaternion TiltGoal() const;
};
