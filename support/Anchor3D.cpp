/*
 * Converts the viewport anchor to a world point through the target camera; without a target the
 * object stays put.
 */
#include "support/Anchor3D.h"

#include "platform/render/Transform.h"

void Anchor3D::OnCameraRendered(Component& camera) {
    (void)camera;
    if (!target) return;
    if (Transform* transform = GetComponent<Transform>())
        transform->SetPosition(target->ViewportToWorldPoint(anchoredPosition));
}
