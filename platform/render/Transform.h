// Position, rotation and scale of a scene object relative to its parent. The parent
// is the nearest ancestor object that has a Transform (objects without one count as
// the identity), so the scene hierarchy is the transform hierarchy. Euler angles are
// degrees (see Quaternion). World values are computed from the chain on each call.
#pragma once

#include "platform/core/Component.h"
#include "platform/render/Matrix4x4.h"
#include "platform/render/Quaternion.h"
#include "platform/render/Vector3.h"

class Transform : public Component {
public:
    Transform() = default;
    explicit Transform(Vector3 localPosition) : localPosition(localPosition) {}

    // The Transform of the object, or of its nearest ancestor that has one.
    static Transform* Of(const SceneObject& object);
    // Virtual so that a transform placed absolutely (a root canvas) can have none.
    virtual Transform* ParentTransform() const;
    // Re-parents the scene object; with worldPositionStays the world pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // True when this is the other transform or lies below it.
    bool IsChildOf(const Transform& other) const;

    virtual Vector3 LocalPosition() const { return localPosition; }
    virtual void SetLocalPosition(Vector3 value) { localPosition = value; }
    // Virtual so that a driven transform (a root canvas) can impose its pose.
    virtual Quaternion LocalRotation() const { return localRotation; }
    void SetLocalRotation(const Quaternion& value) { localRotation = value.Normalized(); }
    Vector3 LocalEulerAngles() const { return LocalRotation().EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { localRotation = Quaternion::Euler(degrees); }
    virtual Vector3 LocalScale() const { return localScale; }
    void SetLocalScale(Vector3 value) { localScale = value; }

    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(const Quaternion& world);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    Matrix4x4 LocalMatrix() const;
    // Virtual so that a transform whose local pose depends on its parent's size (a
    // rect transform) can resolve the chain once.
    virtual Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 local) const { return LocalToWorldMatrix().MultiplyPoint3x4(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocalMatrix().MultiplyPoint3x4(world); }
    Vector3 TransformDirection(Vector3 local) const { return Rotation() * local; }

protected:
    Vector3 localPosition;
    Quaternion localRotation;
    Vector3 localScale{1, 1, 1};
};
