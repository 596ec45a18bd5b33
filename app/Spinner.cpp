/*
 * Adds a rotation step scaled by the frame time on each update, so the speed does not depend on
 * the frame rate.
 */
#include "app/Spinner.h"

#include "platform/core/Time.h"
#include "platform/render/Quaternion.h"
#include "platform/render/Transform.h"

void Spinner::OnUpdate() {
    Transform* transform = GetComponent<Transform>();
    if (!transform) return;
    Vector3 step = degreesPerSecond * Time::Delta();
    transform->SetLocalRotation(transform->LocalRotation() * Quaternion::Euler(step));
}
