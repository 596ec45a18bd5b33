// A 4x4 float matrix stored column-major (m[column * 4 + row]), the layout OpenGL's
// glUniformMatrix4fv takes without transposing. Points are columns: M * p.
#pragma once

#include "platform/render/Quaternion.h"
#include "platform/render/Vector3.h"

#include <array>

struct Matrix4x4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 Identity() { return {}; }
    static Matrix4x4 Translate(Vector3 t);
    static Matrix4x4 Scale(Vector3 s);
    static Matrix4x4 Rotate(const Quaternion& q);
    static Matrix4x4 TRS(Vector3 t, const Quaternion& r, Vector3 s);
    // OpenGL perspective projection: view space looks down -z, clip z in -1..1.
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    static Matrix4x4 Orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    float At(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float& At(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }

    Matrix4x4 operator*(const Matrix4x4& o) const;
    // Full transform with the perspective divide.
    Vector3 MultiplyPoint(Vector3 p) const;
    // Affine transform (no divide): for TRS matrices.
    Vector3 MultiplyPoint3x4(Vector3 p) const;
    Vector3 MultiplyVector(Vector3 v) const;
    // The general inverse; the identity when the matrix is singular.
    Matrix4x4 Inverse() const;
    bool operator==(const Matrix4x4&) const = default;
};
