/*
 * Creates, combines and reads back rotations held as a vector part x, y, z and a scalar part w.
 * Rotations come from an axis, from angles or from a viewing direction, and the right-hand factor
 * of a product acts first. Normalized turns a near-zero quaternion into the identity, which the
 * interpolators and angle functions rely on. The two products do not normalize, so they expect
 * unit input.
 */
#include "platform/render/Quaternion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;

float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0) wrapped += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (wrapped >= 360.0f) wrapped -= 360.0f;
    return wrapped;
}
} // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 unit = axis.Normalized();
    if (unit.SqrMagnitude() == 0) return Identity();
    float half = degrees * kDegToRad * 0.5f;
    float s = std::sin(half);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

// Roll about z acts first, then pitch about x, then yaw about y. EulerAngles assumes this order,
// so the two must change together.
Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    return AngleAxis(yDegrees, {0, 1, 0}) * AngleAxis(xDegrees, {1, 0, 0}) * AngleAxis(zDegrees, {0, 0, 1});
}

// Reads the angles back from the rotation matrix R = Ry * Rx * Rz.
Vector3 Quaternion::EulerAngles() const {
    Quaternion q = Normalized();
    float r12 = 2 * (q.y * q.z - q.w * q.x);
    // Rounding can push the value just past 1, where asin would give NaN.
    float sinX = std::clamp(-r12, -1.0f, 1.0f);
    float ex = std::asin(sinX);
    float ey, ez;
    // The entries used here all carry the factor cos(x), which vanishes near 90 degrees of pitch
    // and would leave atan2 with noise.
    if (std::fabs(sinX) < 0.99999f) {
        float r02 = 2 * (q.x * q.z + q.w * q.y);
        float r22 = 1 - 2 * (q.x * q.x + q.y * q.y);
        float r10 = 2 * (q.x * q.y + q.w * q.z);
        float r11 = 1 - 2 * (q.x * q.x + q.z * q.z);
        ey = std::atan2(r02, r22);
        ez = std::atan2(r10, r11);
    } else {
        // Looking straight up or down: the roll folds into the yaw.
        float r20 = 2 * (q.x * q.z - q.w * q.y);
        float r00 = 1 - 2 * (q.y * q.y + q.z * q.z);
        // Only the combined turn can be recovered here: Euler(90, 50, 20) reads back as (90, 30,
        // 0).
        ey = std::atan2(-r20, r00);
        ez = 0;
    }
    return {Wrap360(ex * kRadToDeg), Wrap360(ey * kRadToDeg), Wrap360(ez * kRadToDeg)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0) return Identity();
    Vector3 r = Vector3::Cross(up, f).Normalized();
    // The cross product vanishes when up is parallel to forward, so z stands in for up, and the x
    // axis serves if forward lies along z as well.
    if (r.SqrMagnitude() == 0) r = Vector3::Cross(Vector3(0, 0, 1), f).Normalized();
    if (r.SqrMagnitude() == 0) r = {1, 0, 0};
    // Recomputed because the given up need not be perpendicular to forward.
    Vector3 u = Vector3::Cross(f, r);
    // Matrix columns r, u, f to quaternion.
    float m00 = r.x, m11 = u.y, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times a component known to be large, never by one near zero.
    // Facing (0, 0, -1) with y up has trace -1 and takes the m11 branch: s = 4 and y = 1, a half
    // turn.
    if (trace > 0) {
        float s = std::sqrt(trace + 1) * 2;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1 + m00 - m11 - m22) * 2;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1 + m11 - m00 - m22) * 2;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        float s = std::sqrt(1 + m22 - m00 - m11) * 2;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return q.Normalized();
}

Quaternion Quaternion::Normalized() const {
    float m = std::sqrt(x * x + y * y + z * z + w * w);
    if (m < 1e-12f) return Identity();
    return {x / m, y / m, z / m, w / m};
}

bool Quaternion::HasNaN() const { return std::isnan(x) || std::isnan(y) || std::isnan(z) || std::isnan(w); }

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // q and -q are the same rotation; flipping the sign takes the shorter way round.
    Quaternion target = Dot(a, b) < 0 ? Quaternion(-b.x, -b.y, -b.z, -b.w) : b;
    Quaternion mixed(a.x + (target.x - a.x) * t, a.y + (target.y - a.y) * t, a.z + (target.z - a.z) * t,
                     a.w + (target.w - a.w) * t);
    return mixed.Normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    float cosTheta = Dot(a, b);
    Quaternion target = b;
    if (cosTheta < 0) {
        target = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    // Close to 1, sin(theta) is too small to divide by, and rounding above 1 would break acos.
    if (cosTheta > 0.9995f) return Lerp(a, target, t);
    float theta = std::acos(cosTheta);
    float sa = std::sin((1 - t) * theta) / std::sin(theta);
    float sb = std::sin(t * theta) / std::sin(theta);
    return Quaternion(a.x * sa + target.x * sb, a.y * sa + target.y * sb, a.z * sa + target.z * sb,
                      a.w * sa + target.w * sb)
        .Normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // The dot product is the cosine of half the angle, hence the doubling below. The absolute
    // value treats q and -q alike, so results stay within 0 to 180.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
    return 2.0f * std::acos(d) * kRadToDeg;
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

// Gives q * v * conjugate(q) for a unit q using two cross products. For 90 degrees about y and v =
// (0, 0, 1), t is (1.414, 0, 0) and the sum is (1, 0, 0).
Vector3 Quaternion::operator*(Vector3 v) const {
    Vector3 u(x, y, z);
    Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * w + Vector3::Cross(u, t);
}
