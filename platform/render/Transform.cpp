/*
 * Computes world poses by recursing up the chain of parent transforms, and turns world values back
 * into local ones through the parent's inverse. Nothing is cached, so a change to an ancestor
 * shows in the next call, and the cost grows with the depth.
 */
#include "platform/render/Transform.h"

#include "platform/core/SceneObject.h"

Transform* Transform::Of(const SceneObject& object) {
    for (const SceneObject* node = &object; node; node = node->Parent())
        if (Transform* found = node->GetComponent<Transform>()) return found;
    return nullptr;
}

Transform* Transform::ParentTransform() const {
    // The search starts at the parent object, since starting at this one would find this transform
    // again.
    if (!HasObject() || !Object().Parent()) return nullptr;
    return Of(*Object().Parent());
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (!HasObject()) return;
    // The world pose must be read before the hierarchy changes. Scale isn't compensated, so
    // LossyScale may differ afterwards.
    Vector3 position = Position();
    Quaternion rotation = Rotation();
    Object().SetParent(parent && parent->HasObject() ? &parent->Object() : nullptr);
    if (worldPositionStays) {
        SetPosition(position);
        SetRotation(rotation);
    }
}

bool Transform::IsChildOf(const Transform& other) const {
    if (&other == this) return true;
    if (!HasObject() || !other.HasObject()) return false;
    return Object().IsDescendantOf(other.Object());
}

Matrix4x4 Transform::LocalMatrix() const { return Matrix4x4::TRS(LocalPosition(), LocalRotation(), LocalScale()); }

Matrix4x4 Transform::LocalToWorldMatrix() const {
    Transform* parent = ParentTransform();
    return parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Vector3 Transform::Position() const {
    Transform* parent = ParentTransform();
    // Under an unrotated parent at (10, 0, 0) with scale 2, local (1, 0, 0) gives world (12, 0,
    // 0).
    return parent ? parent->LocalToWorldMatrix().MultiplyPoint3x4(LocalPosition()) : LocalPosition();
}

void Transform::SetPosition(Vector3 world) {
    Transform* parent = ParentTransform();
    SetLocalPosition(parent ? parent->WorldToLocalMatrix().MultiplyPoint3x4(world) : world);
}

Quaternion Transform::Rotation() const {
    Transform* parent = ParentTransform();
    return parent ? parent->Rotation() * LocalRotation() : LocalRotation();
}

void Transform::SetRotation(const Quaternion& world) {
    Transform* parent = ParentTransform();
    // Rotation() is parent * local, so the parent's inverse goes on the left; normalizing keeps
    // rounding errors from building up.
    localRotation = (parent ? parent->Rotation().Inverse() * world : world).Normalized();
}

Vector3 Transform::LossyScale() const {
    Transform* parent = ParentTransform();
    // Multiplied per axis without regard to rotation: parent (2, 2, 2) and local (1, 3, 1) give
    // (2, 6, 2).
    return parent ? Vector3::Scale(parent->LossyScale(), LocalScale()) : LocalScale();
}
