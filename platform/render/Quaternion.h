// A rotation as a unit quaternion (x, y, z, w). Euler angles are degrees applied
// about z, then x, then y (so q = Euler(0, y, 0) * Euler(x, 0, 0) * Euler(0, 0, z));
// Euler angles read back lie in 0..360. The product a * b rotates by b first, then a.
#pragma once

#include "platform/render/Vector3.h"

struct Quaternion {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
    // A rotation of angle degrees about the axis (normalized here; a zero axis gives
    // the identity).
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // The rotation that turns +z to forward with +y as near to up as it can be.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up());

    Vector3 EulerAngles() const;
    Quaternion Normalized() const;
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    bool HasNaN() const;

    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Normalized linear interpolation; t is clamped to 0..1 and the shorter way is
    // taken (b is negated first when the dot product is negative).
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t);
    // Spherical interpolation, t clamped to 0..1, shorter way.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    // The angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b);

    Quaternion operator*(const Quaternion& o) const;
    Vector3 operator*(Vector3 v) const;
    bool operator==(const Quaternion&) const = default;
};
