/*
 * The drag offset `delta` links the two frame steps: the late step records it, and the next update
 * reads it to choose the speed the animator moves towards. The late step also turns the offset
 * into a tilt, eases `input` towards that and multiplies it onto the current rotation. Both steps
 * take a zero horizontal offset as no drag.
 */
#include "support/CameraInputOrientation.h"

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Transform.h"

#include <cmath>
#include <limits>

namespace {
constexpr float kSmallest = std::numeric_limits<float>::denorm_min();

bool Nonzero(float value) { return std::fabs(value) > kSmallest; }
bool AnyNaN(const Quaternion& q) { return std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w); }
} // namespace

void CameraInputOrientation::OnStart() { animator = GetComponent<Animator>(); }

void CameraInputOrientation::OnUpdate() {
    if (!animator) return;
    if (HoldForReducedMotion()) return;
    animator->SetFloat("SpeedModifier", 1);
    AdvanceAnimation();
}

// With reduced motion the camera rests mid-clip; t keeps its value for later.
bool CameraInputOrientation::HoldForReducedMotion() {
    const bool reduce = settings && settings->Data().reduceMotion == 1;
    // An animator at speed zero is not held: AdvanceAnimation runs instead and can raise the speed
    // again.
    if (!reduce || std::fabs(animator->GetSpeed()) < 8 * kSmallest) return false;
    animator->SetFloat("SpeedModifier", 0.1f);
    animator->SetFloat("NormalizedTime", 0.5f);
    return true;
}

void CameraInputOrientation::AdvanceAnimation() {
    const float length = animator->CurrentClipLength(0);
    // Dividing by the clip length turns seconds into a fraction of the clip: with a 10 s clip, t
    // at 0.98 and a 0.5 s frame give 1.03, which wraps to 0.03.
    if (length > 0) t = std::fmod(t + Time::Delta() / length, 1.0f);
    if (t < 0) t += 1;
    animator->SetFloat("NormalizedTime", t);
    target = Nonzero(delta.x) ? 0.0f : 1.0f;
    const float speed = animator->GetSpeed();
    const float gap = target - speed;
    // The last step lands exactly on the target instead of swinging around it; going from 1 to 0
    // takes about 20 frames.
    animator->SetSpeed(std::fabs(gap) <= kSpeedStep ? target : speed + (gap > 0 ? kSpeedStep : -kSpeedStep));
}

void CameraInputOrientation::OnLateUpdate() {
    ReadTouch();
    input = Quaternion::Lerp(input, TiltGoal(), 2 * Time::Delta());
    Transform* transform = GetComponent<Transform>();
    if (!transform) return;
    if (!AnyNaN(input)) transform->SetLocalRotation(transform->LocalRotation() * input);
    const Vector3 angles = transform->EulerAngles();
    transform->SetEulerAngles({angles.x, angles.y, 0});
}

void CameraInputOrientation::ReadTouch() {
    if (Input::TouchCount() < 1) return;
    const Touch touch = Input::GetTouch(0);
    switch (touch.phase) {
    case TouchPhase::Began: initalPosition = touch.position; break;
    case TouchPhase::Moved: delta = touch.position - initalPosition; break;
    case TouchPhase::Ended: delta = {0, 0}; break;
    case TouchPhase::Stationary:
    case TouchPhase::Cancelled: break;
    }
}

Quaternion CameraInputOrientation::TiltGoal() const {
    // A purely vertical drag gives no tilt; a sideways offset is needed before either axis turns.
    if (!Nonzero(delta.x)) return Quaternion::Identity();
    return Quaternion::AngleAxis(delta.y * scaleInfluence, {-1, 0, 0}) *
           Quaternion::AngleAxis(delta.x * scaleInfluence, {0, 1, 0});
}
