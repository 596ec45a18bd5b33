// Quaternions, Euler angles and matrices as the 3D code and the renderer use them.
#include "platform/render/Matrix4x4.h"
#include "platform/render/Quaternion.h"

#include <gtest/gtest.h>

namespace {
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST(Quaternion, RotatesByTheLeftHandedConvention) {
    // Positive angles turn forward (+z) to the right about y, forward to down about x, and right
    // to up about z.
    ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right());
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), {0, -1, 0});
    ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up());
    ExpectNear(Quaternion::AngleAxis(180, {0, 1, 0}) * Vector3(1, 2, 3), {-1, 2, -3});
    // A zero axis has no direction to normalize, so the result is the identity and not a
    // quaternion of NaNs.
    EXPECT_EQ(Quaternion::AngleAxis(30, {0, 0, 0}), Quaternion::Identity());
}

TEST(Quaternion, EulerAnglesReadBackWhatWasSet) {
    // The angles are written in the form they read back in, from 0 up to 360, so a pitch of -10
    // appears as 350. No pitch here is straight up or down, where yaw and roll could not be told
    // apart.
    const Vector3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 0}, {0, 270, 15}, {80, 190, 300}, {45, 0, 200}};
    for (Vector3 angles : cases) {
        Quaternion q = Quaternion::Euler(angles);
        ExpectNear(q.EulerAngles(), angles, 2e-3f);
        Quaternion back = Quaternion::Euler(q.EulerAngles());
        // q and -q are the same rotation, so a dot product of -1 is as good as 1.
        EXPECT_NEAR(std::fabs(Quaternion::Dot(q, back)), 1.0f, 1e-5f);
    }
    // Straight down: the roll folds into the yaw, the rotation is the same.
    Quaternion down = Quaternion::Euler(90, 30, 20);
    Quaternion again = Quaternion::Euler(down.EulerAngles());
    // The three angles may differ from 90, 30, 20, so the check compares what the two rotations do
    // to a vector.
    ExpectNear(again * Vector3(1, 2, 3), down * Vector3(1, 2, 3), 1e-3f);
}

TEST(Quaternion, ProductAppliesTheRightOperandFirst) {
    Quaternion yaw = Quaternion::AngleAxis(90, {0, 1, 0});
    Quaternion pitch = Quaternion::AngleAxis(90, {1, 0, 0});
    ExpectNear((yaw * pitch) * Vector3::Forward(), yaw * (pitch * Vector3::Forward()));
    // Pitch first turns forward to down, and the yaw about y leaves that alone. In the other order
    // the yaw would give right, which the pitch about x leaves alone, so this result tells the two
    // orders apart.
    ExpectNear((yaw * pitch) * Vector3::Forward(), {0, -1, 0});
}

TEST(Quaternion, LerpClampsAndTakesTheShorterWay) {
    Quaternion a = Quaternion::Identity();
    Quaternion b = Quaternion::AngleAxis(90, {0, 1, 0});
    Quaternion negated(-b.x, -b.y, -b.z, -b.w); // the same rotation, the long way round
    // The dot product of the two is negative, so Lerp has to flip one sign. Halfway is then 45
    // degrees; without the flip it would be 135.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Lerp(a, negated, 0.5f), a), 45, 0.01f);
    EXPECT_EQ(Quaternion::Lerp(a, b, 2), Quaternion::Lerp(a, b, 1));
    EXPECT_EQ(Quaternion::Lerp(a, b, -1), a);
    // Slerp turns at constant speed, so a quarter of 90 degrees is 22.5.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.25f), a), 22.5f, 0.01f);
    EXPECT_TRUE(Quaternion(NAN, 0, 0, 1).HasNaN());
}

TEST(Matrix4x4, TrsAndInverseUndoEachOther) {
    // The scale differs per axis and is combined with a rotation, so an inverse that undid the
    // steps in the wrong order would miss the point.
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    Vector3 p(5, -6, 7);
    ExpectNear(m.Inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-3f);
    ExpectNear(Matrix4x4::Translate({1, 2, 3}).MultiplyPoint(p), {6, -4, 10});
    ExpectNear(Matrix4x4::Scale({2, 2, 2}).MultiplyVector(p), {10, -12, 14});
    EXPECT_EQ(Matrix4x4::Scale({0, 0, 0}).Inverse(), Matrix4x4::Identity()) << "a singular matrix gives the identity";
    EXPECT_EQ(Matrix4x4::Identity().At(2, 3), 0);
    // Column 3, row 0 is element 3 * 4 + 0 = 12.
    EXPECT_EQ(Matrix4x4::Translate({1, 2, 3}).m[12], 1) << "column-major: the translation is in the last column";
}
