/*
 * Pins down the conventions of the maths types: left-handed axes, angles in degrees, quaternion
 * products that apply the right operand first, column-major matrices and a clip volume from -1 to
 * 1. Most tests run a table of cases through one operation and compare with values worked out by
 * hand or by a second route, such as a matrix against a quaternion. The helpers at the top do the
 * tolerant comparisons, and exact equality is kept for results that must not be rounded at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/engine/math/math.h"

namespace lp {
namespace {

// Returns an AssertionResult and not a bool, so that a failed EXPECT_TRUE prints both values and
// the tolerance.
template <typename T>
::testing::AssertionResult Near(const T& actual, const T& expected, float eps = 1e-5f) {
    if (ApproxEqual(actual, expected, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << eps << " of " << expected;
}

::testing::AssertionResult SameRotation(const Quaternion& actual, const Quaternion& expected, float eps = 1e-5f) {
    // A quaternion and its negation make the same turn, so comparing the components alone would
    // reject correct results.
    if (ApproxSameRotation(actual, expected, eps)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " does not rotate like " << expected;
}

// Euler angles compared modulo 360.
::testing::AssertionResult SameAngles(const Vector3& actual, const Vector3& expected, float eps = 1e-3f) {
    // Each axis is compared by its shortest difference, so 359.9995 and 0 are 0.0005 apart and
    // count as equal.
    if (std::fabs(Mathf::DeltaAngle(actual.x, expected.x)) <= eps &&
        std::fabs(Mathf::DeltaAngle(actual.y, expected.y)) <= eps &&
        std::fabs(Mathf::DeltaAngle(actual.z, expected.z)) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " differs from " << expected << " (mod 360)";
}

// Single-axis turns built from AngleAxis. They do not go through Euler, so they can serve as the
// reference that Euler is checked against.
Quaternion Qx(float degrees) { return Quaternion::AngleAxis(degrees, Vector3::right); }
Quaternion Qy(float degrees) { return Quaternion::AngleAxis(degrees, Vector3::up); }
Quaternion Qz(float degrees) { return Quaternion::AngleAxis(degrees, Vector3::forward); }

// ---------------------------------------------------------------------------------------------
// Scalars and vectors

TEST(MathVectorScalar, WrappingAndInterpolationHelpers) {
    // The result keeps the sign of the length, unlike fmod: -1 becomes 359, and 725 - 2 * 360 = 5.
    EXPECT_FLOAT_EQ(Mathf::Repeat(-1.f, 360.f), 359.f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(725.f, 360.f), 5.f);
    // A tiny negative would round to exactly 360 without the guard.
    EXPECT_LT(Mathf::Repeat(-1e-6f, 360.f), 360.f);
    EXPECT_GE(Mathf::Repeat(-1e-6f, 360.f), 0.f);
    // The value runs up to 2 and back again with a period of 4: 3 is on the way down, 4 - 3 = 1,
    // and 5.5 is 1.5 into the next round.
    EXPECT_FLOAT_EQ(Mathf::PingPong(3.f, 2.f), 1.f);
    EXPECT_FLOAT_EQ(Mathf::PingPong(5.5f, 2.f), 1.5f);
    // The difference goes the short way round and is signed: 350 to 10 is +20 through 0, not -340.
    // A half turn comes out as +180.
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350.f, 10.f), 20.f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10.f, 350.f), -20.f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(0.f, 180.f), 180.f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(-720.f, 45.f), 45.f);
    // Half of the +20 degrees is added to 350, and Repeat folds the sum of 360 to 0. A plain Lerp
    // would give 180, the opposite direction.
    EXPECT_FLOAT_EQ(Mathf::Repeat(Mathf::LerpAngle(350.f, 10.f, 0.5f), 360.f), 0.f);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(0.f, 90.f, 2.f), 90.f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2.f, 4.f, 1.5f), 4.f);
    EXPECT_FLOAT_EQ(Mathf::LerpUnclamped(2.f, 4.f, 1.5f), 5.f);
    // A range may run downwards: (12 - 20) / (10 - 20) = 0.8. A range of no length gives 0 and not
    // a division by zero, and values beyond the end are held at 1.
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(20.f, 10.f, 12.f), 0.8f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(3.f, 3.f, 5.f), 0.f);
    EXPECT_FLOAT_EQ(Mathf::InverseLerp(0.f, 10.f, 20.f), 1.f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.f, 10.f, 3.f), 3.f);
    // The step of 3 is longer than the way left, so the result stops at the target.
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0.f, -1.f, 3.f), -1.f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(5.f, -5.f, 2.f), 3.f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.f, 10.f, 0.5f), 5.f);
    // The curve is t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625 at a quarter. At 0.5 it meets the
    // straight line, so that case alone could not tell the two apart.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.f, 10.f, 0.25f), 10.f * 0.15625f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0.f, 10.f, -1.f), 0.f);
    // Zero counts as positive, so the sign is never 0 in these cases and can be used as a factor.
    EXPECT_EQ(Mathf::Sign(0.f), 1.f);
    EXPECT_EQ(Mathf::Sign(-0.5f), -1.f);
    // The tolerance grows with the values: about 0.0001 is accepted beside 1000, while 0.000001 is
    // too much beside 0.
    EXPECT_TRUE(Mathf::Approximately(1000.f, 1000.0001f));
    EXPECT_TRUE(Mathf::Approximately(0.f, 0.f));
    EXPECT_FALSE(Mathf::Approximately(1.f, 1.001f));
    EXPECT_FALSE(Mathf::Approximately(0.f, 1e-6f));
}

TEST(MathVector3, DefaultsAndNormalisation) {
    EXPECT_EQ(Vector3{}, Vector3::zero);
    EXPECT_TRUE(Near(Vector3{3.f, 0.f, 4.f}.normalized(), {0.6f, 0.f, 0.8f}));
    // A vector this short has no dependable direction, so it gives zero and not a unit vector.
    // Callers have to expect a length of 0 here.
    EXPECT_EQ((Vector3{1e-6f, 0.f, 0.f}.normalized()), Vector3::zero);
    EXPECT_EQ(Vector3::zero.normalized(), Vector3::zero);
    // Left-handed: right x up = forward.
    EXPECT_EQ(Vector3::Cross(Vector3::right, Vector3::up), Vector3::forward);
}

// Swapping the vectors or changing their lengths must not change the angle. A vector that is zero,
// or as short as 1e-9, gives 0 degrees even where the two are at right angles.
TEST(MathVector3, AngleIsUnsignedAndRobust) {
    // The cosine of 0.01 degrees is about 1.5e-8 below 1, which a float rounds to exactly 1. The
    // angle then survives only in the sine.
    const float tiny = 0.01f * Mathf::Deg2Rad;
    struct Case {
        Vector3 from, to;
        float degrees;
    };
    const Case cases[] = {
        {Vector3::right, Vector3::forward, 90.f},
        {Vector3::forward, Vector3::right, 90.f},
        {{2.f, 0.f, 0.f}, {5.f, 0.f, 0.f}, 0.f},
        {Vector3::up, Vector3::down, 180.f},
        {{1.f, 1.f, 0.f}, {0.f, 3.f, 0.f}, 45.f},
        {{1.f, 0.f, 0.f}, {std::cos(tiny), std::sin(tiny), 0.f}, 0.01f},  // acos would lose this
        {Vector3::zero, Vector3::up, 0.f},
        {Vector3::up, Vector3::zero, 0.f},
        {{1e-9f, 0.f, 0.f}, {0.f, 1e-9f, 0.f}, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-4f);
    }
}

// The axis decides the sign and nothing else. In the last two rows the vectors are 15.94 degrees
// apart, from acos(25 / 26), although a turn about the up axis from one to the other would be 90
// degrees.
TEST(MathVector3, SignedAngleTable) {
    struct Case {
        Vector3 from, to, axis;
        float degrees;
    };
    const Case cases[] = {
        {Vector3::forward, Vector3::right, Vector3::up, 90.f},  // the way a positive y turn goes
        {Vector3::right, Vector3::forward, Vector3::up, -90.f},
        {Vector3::forward, Vector3::right, Vector3::down, -90.f},
        {Vector3::up, Vector3::forward, Vector3::right, 90.f},
        {Vector3::right, Vector3::up, Vector3::forward, 90.f},
        {Vector3::forward, Vector3::right, {0.3f, 1.f, 0.2f}, 90.f},  // axis need not be perpendicular
        {Vector3::forward, Vector3::back, Vector3::up, 180.f},        // zero cross counts as positive
        {Vector3::forward, Vector3::forward, Vector3::up, 0.f},
        {Vector3::forward, Vector3::right, Vector3::zero, 90.f},      // zero axis: positive
        {Vector3::forward, Vector3::right, Vector3::right, 90.f},     // axis perpendicular to cross
        {Vector3::zero, Vector3::right, Vector3::up, 0.f},
        {{0.f, 5.f, 1.f}, {1.f, 5.f, 0.f}, Vector3::up, 15.9424f},
        {{1.f, 5.f, 0.f}, {0.f, 5.f, 1.f}, Vector3::up, -15.9424f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " about " << c.axis);
        EXPECT_NEAR(Vector3::SignedAngle(c.from, c.to, c.axis), c.degrees, 1e-3f);
    }
}

TEST(MathVector3, SignedAngleMatchesAngleAxisTurn) {
    const Vector3 axis = Vector3{1.f, 2.f, -0.5f}.normalized();
    // Laid into the plane across the axis, because only there is the angle between the vectors
    // equal to the turn. Any part along the axis would make the measured angle smaller.
    const Vector3 from = Vector3::ProjectOnPlane({0.4f, -1.f, 2.f}, axis);
    // Stops at 179 on both sides: at a half turn the cross product vanishes and the sign no longer
    // tells the direction.
    for (float degrees : {-179.f, -90.f, -12.5f, 0.f, 1.f, 45.f, 135.f, 179.f}) {
        const Vector3 to = Quaternion::AngleAxis(degrees, axis) * from;
        EXPECT_NEAR(Vector3::SignedAngle(from, to, axis), degrees, 1e-3f) << degrees;
    }
}

TEST(MathVector3, ProjectionsAndClamps) {
    const Vector3 v{3.f, -2.f, 5.f};
    // Its length is 5, so the projection has to divide by the squared length: v . n = 7, and 7 /
    // 25 * n = (0, 1.12, 0.84). Code that assumed a unit normal would fail the next checks.
    const Vector3 n{0.f, 4.f, 3.f};  // deliberately not unit length
    const Vector3 along = Vector3::Project(v, n);
    const Vector3 across = Vector3::ProjectOnPlane(v, n);
    EXPECT_TRUE(Near(along + across, v));
    EXPECT_NEAR(Vector3::Dot(across, n), 0.f, 1e-5f);
    EXPECT_NEAR(Vector3::Angle(along, n), 0.f, 1e-3f);
    // There is no direction to project on, so the result is zero and not NaN.
    EXPECT_EQ(Vector3::Project(v, Vector3::zero), Vector3::zero);
    EXPECT_TRUE(Near(Vector3::Reflect({1.f, -1.f, 0.f}, Vector3::up), {1.f, 1.f, 0.f}));
    // The length is 10, so the vector is halved. The next one is already shorter than 5 and must
    // come back exactly, with no trip through normalising.
    EXPECT_TRUE(Near(Vector3::ClampMagnitude({0.f, 6.f, 8.f}, 5.f), {0.f, 3.f, 4.f}));
    EXPECT_EQ(Vector3::ClampMagnitude({0.f, 1.f, 1.f}, 5.f), (Vector3{0.f, 1.f, 1.f}));
    EXPECT_TRUE(Near(Vector3::MoveTowards(Vector3::zero, {0.f, 0.f, 10.f}, 4.f), {0.f, 0.f, 4.f}));
    // When the step reaches past the target, the target itself is returned, which is why this one
    // is compared exactly.
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero, {0.f, 0.f, 1.f}, 4.f), (Vector3{0.f, 0.f, 1.f}));
    EXPECT_EQ(Vector3::Lerp(Vector3::zero, Vector3::one, 1.5f), Vector3::one);
    EXPECT_TRUE(Near(Vector3::LerpUnclamped(Vector3::zero, Vector3::one, 1.5f), Vector3::one * 1.5f));
    EXPECT_EQ(Vector3::Min({1.f, 5.f, -2.f}, {3.f, 0.f, -1.f}), (Vector3{1.f, 0.f, -2.f}));
    EXPECT_EQ(Vector3::Max({1.f, 5.f, -2.f}, {3.f, 0.f, -1.f}), (Vector3{3.f, 5.f, -1.f}));
}

TEST(MathVector2, AnglesAndConversions) {
    struct Case {
        Vector2 from, to;
        float signedDegrees;
    };
    const Case cases[] = {
        {Vector2::right, Vector2::up, 90.f},  // counter-clockwise is positive
        {Vector2::up, Vector2::right, -90.f},
        {Vector2::right, Vector2::left, 180.f},
        {{1.f, 1.f}, {-1.f, 1.f}, 90.f},
        {Vector2::zero, Vector2::up, 0.f},
        {{2.f, 0.f}, {1.f, -1.f}, -45.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(Vector2::SignedAngle(c.from, c.to), c.signedDegrees, 1e-4f);
        // The unsigned angle must be the size of the signed one, so one table covers both
        // functions.
        EXPECT_NEAR(Vector2::Angle(c.from, c.to), std::fabs(c.signedDegrees), 1e-4f);
    }
    EXPECT_FLOAT_EQ(Vector2::Distance({1.f, 1.f}, {4.f, 5.f}), 5.f);
    EXPECT_EQ(Vector2::Lerp({0.f, 0.f}, {2.f, 4.f}, -1.f), Vector2::zero);
    EXPECT_EQ(ToVector2(Vector3{1.f, 2.f, 3.f}), (Vector2{1.f, 2.f}));
    EXPECT_EQ(ToVector3(Vector2{1.f, 2.f}, 7.f), (Vector3{1.f, 2.f, 7.f}));
    EXPECT_EQ(ToVector4(Vector3{1.f, 2.f, 3.f}, 1.f), (Vector4{1.f, 2.f, 3.f, 1.f}));
    // The w of 4 is dropped, not divided by. A point in clip space needs its perspective divide
    // done elsewhere, as MultiplyPoint does.
    EXPECT_EQ(ToVector3(Vector4{1.f, 2.f, 3.f, 4.f}), (Vector3{1.f, 2.f, 3.f}));
}

// ---------------------------------------------------------------------------------------------
// Quaternions

TEST(MathQuaternionConventions, PositiveTurnsFollowTheAxisCycle) {
    // A default quaternion is the identity and not four zeros, so a fresh one can be used as a
    // rotation at once.
    EXPECT_EQ(Quaternion{}, Quaternion::identity);
    struct Case {
        Quaternion q;
        Vector3 from, to;
    };
    const Case cases[] = {
        {Qy(90.f), Vector3::forward, Vector3::right},
        {Qx(90.f), Vector3::up, Vector3::forward},
        {Qz(90.f), Vector3::right, Vector3::up},
        {Qy(-90.f), Vector3::forward, Vector3::left},
        {Qy(90.f), Vector3::right, Vector3::back},
        {Qx(90.f), Vector3::forward, Vector3::down},
        {Qz(90.f), Vector3::up, Vector3::left},
        {Quaternion::Euler(0.f, 90.f, 0.f), Vector3::forward, Vector3::right},
        {Quaternion::Euler(90.f, 0.f, 0.f), Vector3::up, Vector3::forward},
        {Quaternion::Euler(0.f, 0.f, 90.f), Vector3::right, Vector3::up},
        {Qy(180.f), Vector3::forward, Vector3::back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.q << " * " << c.from);
        EXPECT_TRUE(Near(c.q * c.from, c.to));
        // The matrix built from the same quaternion must turn the vector the same way; a
        // transposed matrix would turn it backwards.
        EXPECT_TRUE(Near(Matrix4x4::Rotate(c.q).MultiplyVector(c.from), c.to));
    }
}

TEST(MathQuaternionConventions, ProductAppliesRightOperandFirst) {
    // Qx first sends +z to -y, which Qy leaves alone; the other way round +z goes to +x first.
    EXPECT_TRUE(Near((Qy(90.f) * Qx(90.f)) * Vector3::forward, Vector3::down));
    EXPECT_TRUE(Near((Qx(90.f) * Qy(90.f)) * Vector3::forward, Vector3::right));
    // Angles on all three axes, so that a swapped operand or a flipped sign cannot cancel out as
    // it may with quarter turns.
    const Quaternion a = Quaternion::Euler(10.f, 20.f, 30.f), b = Quaternion::Euler(-40.f, 5.f, 70.f);
    const Vector3 v{0.3f, -1.2f, 2.f};
    EXPECT_TRUE(Near((a * b) * v, a * (b * v)));
    // Matrices multiply in the same order as quaternions, so code can change from one to the other
    // without reversing its products.
    EXPECT_TRUE(Near(Matrix4x4::Rotate(a * b).MultiplyVector(v), (Matrix4x4::Rotate(a) * Matrix4x4::Rotate(b)).MultiplyVector(v)));
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(a) * a, Quaternion::identity));
    EXPECT_TRUE(Near(Quaternion::Inverse(a) * (a * v), v));
}

TEST(MathQuaternionEuler, OrderIsYThenXThenZ) {
    // No angle is 0 in any row. With one axis at rest, some of the orders would give the same
    // rotation and the checks below could not tell them apart.
    const Vector3 table[] = {{30.f, 45.f, 60.f}, {-20.f, 170.f, 35.f}, {80.f, -60.f, 10.f}, {10.f, 20.f, -150.f}};
    for (const Vector3& e : table) {
        SCOPED_TRACE(::testing::Message() << e);
        const Quaternion q = Quaternion::Euler(e);
        EXPECT_TRUE(SameRotation(q, Qy(e.y) * Qx(e.x) * Qz(e.z)));
        // The wrong orders must miss by more than 1e-3, a looser tolerance than the match above
        // uses, so rounding alone cannot make these checks pass.
        EXPECT_FALSE(SameRotation(q, Qz(e.z) * Qx(e.x) * Qy(e.y), 1e-3f));
        EXPECT_FALSE(SameRotation(q, Qx(e.x) * Qy(e.y) * Qz(e.z), 1e-3f));
        EXPECT_FALSE(SameRotation(q, Qy(e.y) * Qz(e.z) * Qx(e.x), 1e-3f));
        // z does not move the forward axis, so forward depends on x and y only.
        const float x = e.x * Mathf::Deg2Rad, y = e.y * Mathf::Deg2Rad;
        // For the first row, x = 30 and y = 45 give (0.612, -0.5, 0.612). A positive x tips
        // forward down, hence the minus.
        EXPECT_TRUE(Near(q * Vector3::forward, {std::cos(x) * std::sin(y), -std::sin(x), std::cos(x) * std::cos(y)}));
    }
}

// Many triples give the same rotation, and this fixes which one is read back: x lies within 90
// degrees of 0, and all three are written from 0 up to 360. So x = 120 becomes 180 - 120 = 60,
// with y and z each turned by 180: 10 and 20 become 190 and 200.
TEST(MathQuaternionEuler, ReadBackRoundTrips) {
    struct Case {
        Vector3 in;
        Vector3 expected;  // the canonical read-back
    };
    const Case cases[] = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}},
        {{30.f, 45.f, 60.f}, {30.f, 45.f, 60.f}},
        {{-30.f, -45.f, -10.f}, {330.f, 315.f, 350.f}},
        {{0.f, 360.f, 0.f}, {0.f, 0.f, 0.f}},
        {{0.f, -720.5f, 0.f}, {0.f, 359.5f, 0.f}},
        {{180.f, 0.f, 0.f}, {0.f, 180.f, 180.f}},
        {{120.f, 10.f, 20.f}, {60.f, 190.f, 200.f}},
        {{88.f, 10.f, 20.f}, {88.f, 10.f, 20.f}},
        {{-88.f, 10.f, 20.f}, {272.f, 10.f, 20.f}},
        // Near the lock y and z are ill-conditioned one by one, so only the rotation is checked
        // there (next test). At the lock only y - z (x = 90) or y + z (x = -90) is defined,
        // and z reads back as 0.
        {{90.f, 30.f, 40.f}, {90.f, 350.f, 0.f}},
        {{-90.f, 30.f, 40.f}, {270.f, 70.f, 0.f}},
        {{270.f, -100.f, 15.f}, {270.f, 275.f, 0.f}},
        {{90.f, 0.f, 0.f}, {90.f, 0.f, 0.f}},
        {{-1e-4f, 0.f, 0.f}, {360.f - 1e-4f, 0.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "Euler" << c.in);
        const Quaternion q = Quaternion::Euler(c.in);
        const Vector3 e = q.eulerAngles();
        // A value just below 0 may round up to 360 when it is wrapped, and the upper bound catches
        // that. SameAngles would not, as it treats 0 and 360 as equal.
        for (float angle : {e.x, e.y, e.z}) {
            EXPECT_GE(angle, 0.f);
            EXPECT_LT(angle, 360.f);
        }
        EXPECT_TRUE(SameAngles(e, c.expected)) << e;
        // Whatever triple is chosen, it has to rebuild the same rotation.
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q, 1e-5f));
    }
}

TEST(MathQuaternionEuler, ReadBackRoundTripsNearTheLock) {
    // Approaches 90 from both sides, and -90 too, in ever smaller steps, to cross the point where
    // the reading changes to its locked form. The jump there must not show in the rebuilt
    // rotation.
    for (float x : {89.9f, 89.99f, 89.999f, 89.9999f, 90.0001f, 90.001f, -89.999f, -90.0001f})
        for (float y : {-135.f, 0.f, 77.f})
            for (float z : {-60.f, 0.f, 170.f}) {
                const Quaternion q = Quaternion::Euler(x, y, z);
                EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q, 1e-5f))
                    << x << ' ' << y << ' ' << z << " read back as " << q.eulerAngles();
            }
}

TEST(MathQuaternionLookRotation, AxesFollowForwardAndUp) {
    struct Case {
        Vector3 forward, up;
    };
    const Case cases[] = {
        {Vector3::forward, Vector3::up},    {Vector3::right, Vector3::up},         {Vector3::back, Vector3::up},
        {{1.f, 2.f, 3.f}, Vector3::up},     {{0.f, 0.f, 5.f}, {1.f, 1.f, 0.f}},    {{-2.f, 0.3f, -1.f}, {0.f, 2.f, 0.5f}},
        {Vector3::down, Vector3::forward},  {{0.f, -1.f, 0.01f}, Vector3::up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.forward << " up " << c.up);
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        // The expected axes are built by hand: forward is kept exactly, right is up x forward, and
        // the true up follows from those two. The up passed in is only a hint and need not be
        // perpendicular or of unit length.
        const Vector3 z = c.forward.normalized();
        const Vector3 x = Vector3::Cross(c.up, z).normalized();
        EXPECT_TRUE(Near(q * Vector3::forward, z));
        EXPECT_TRUE(Near(q * Vector3::right, x));
        EXPECT_TRUE(Near(q * Vector3::up, Vector3::Cross(z, x)));
        // Inputs of various lengths must still give a unit quaternion, as a longer or shorter one
        // would not be a plain rotation.
        EXPECT_NEAR(Quaternion::Dot(q, q), 1.f, 1e-5f);
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::forward), Quaternion::identity));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::right), Qy(90.f)));
    // No direction to look in gives the identity, not NaN.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero), Quaternion::identity);
}

// When up lies along forward their cross product is zero and there is no right axis to build from.
// The roll is then whatever the shortest turn from +z gives.
TEST(MathQuaternionLookRotation, UpParallelToForwardFallsBackToFromTo) {
    for (const Vector3 forward : {Vector3::up, Vector3::down, Vector3{0.f, 3.f, 0.f}}) {
        const Quaternion q = Quaternion::LookRotation(forward, Vector3::up);
        EXPECT_TRUE(SameRotation(q, Quaternion::FromToRotation(Vector3::forward, forward))) << forward;
        EXPECT_TRUE(Near(q * Vector3::forward, forward.normalized())) << forward;
    }
    // A zero up leaves the roll just as open, so only the direction of forward is checked.
    const Quaternion zeroUp = Quaternion::LookRotation({1.f, 0.f, 1.f}, Vector3::zero);
    EXPECT_TRUE(Near(zeroUp * Vector3::forward, Vector3{1.f, 0.f, 1.f}.normalized()));
}

TEST(MathQuaternionLookRotation, RoundTripsThroughTrsColumns) {
    const Vector3 table[] = {{0.f, 0.f, 0.f},   {30.f, 45.f, 60.f},  {-80.f, 200.f, -10.f}, {179.f, 1.f, 0.f},
                             {0.f, 180.f, 0.f}, {90.f, 20.f, 0.f},   {0.f, 0.f, 180.f},     {180.f, 0.f, 0.f}};
    for (const Vector3& e : table) {
        SCOPED_TRACE(::testing::Message() << e);
        const Quaternion q = Quaternion::Euler(e);
        // Three different scales, so a rotation read without dividing them out would be skewed.
        // All are positive, which lets lossyScale return the same three numbers.
        const Matrix4x4 m = Matrix4x4::TRS({1.f, -2.f, 3.f}, q, {2.f, 0.5f, 3.f});
        // Columns 2 and 1 are the turned forward and up axes, here 3 and 0.5 long. LookRotation
        // has to cope with lengths other than 1.
        const Vector3 forwardColumn = ToVector3(m.GetColumn(2)), upColumn = ToVector3(m.GetColumn(1));
        EXPECT_TRUE(SameRotation(Quaternion::LookRotation(forwardColumn, upColumn), q));
        EXPECT_TRUE(SameRotation(m.rotation(), q));
        EXPECT_TRUE(SameRotation(Quaternion::FromMatrix(m), q));
        EXPECT_TRUE(Near(m.lossyScale(), {2.f, 0.5f, 3.f}));
        EXPECT_TRUE(Near(m.GetPosition(), {1.f, -2.f, 3.f}));
    }
}

// At a half turn w is 0, so the other components cannot be found by dividing by it, and the
// largest of x, y and z has to lead. The three single axes make each of them largest in turn; the
// mixed axes test ties and components near 0.
TEST(MathQuaternionFromMatrix, HalfTurnsUseEveryBranch) {
    // Half turns have trace -1, so the diagonal branches have to do the work.
    const Quaternion cases[] = {Qx(180.f), Qy(180.f), Qz(180.f), Quaternion::AngleAxis(180.f, {1.f, 1.f, 0.f}),
                                Quaternion::AngleAxis(179.f, {0.f, 1.f, -1.f}), Quaternion::AngleAxis(170.f, {0.f, 0.2f, 1.f}),
                                Quaternion::AngleAxis(180.f, {1e-4f, 0.f, 1.f}), Quaternion::AngleAxis(180.f, {0.f, 1.f, 1e-4f}),
                                Quaternion::identity, Quaternion::Euler(10.f, 20.f, 30.f)};
    for (const Quaternion& q : cases)
        EXPECT_TRUE(SameRotation(Quaternion::FromMatrix(Matrix4x4::Rotate(q)), q)) << q;
}

TEST(MathQuaternionFromTo, MapsDirections) {
    struct Case {
        Vector3 from, to;
    };
    const Case cases[] = {
        {Vector3::forward, Vector3::right}, {{1.f, 2.f, 3.f}, {-3.f, 0.5f, 2.f}}, {Vector3::up, Vector3::up * 4.f},
        {Vector3::forward, Vector3::back},  {Vector3::right, Vector3::left},      {{1.f, 1.f, 0.f}, {-2.f, -2.f, 0.f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        // The inputs are normalised because a rotation keeps lengths: only the direction has to
        // match.
        EXPECT_TRUE(Near(q * c.from.normalized(), c.to.normalized()));
        // The turn must be no larger than the angle between the vectors, which rules out an extra
        // twist about the target. For opposite vectors many axes would do, so the 180 degrees are
        // checked and not the axis.
        EXPECT_NEAR(Quaternion::Angle(Quaternion::identity, q), Vector3::Angle(c.from, c.to), 1e-3f);
    }
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero, Vector3::up), Quaternion::identity);
}

TEST(MathQuaternionBlend, LerpAndSlerpTakeTheShortArcAndClamp) {
    const Quaternion a = Qy(10.f);
    const Quaternion bNegated = -Qy(80.f);  // same rotation, opposite hemisphere
    // Both functions have the same signature and share these checks. Only the midpoint is compared
    // between the ends, since there a normalised straight blend and the arc agree: 10 and 80 give
    // 45.
    for (auto blend : {&Quaternion::Slerp, &Quaternion::Lerp}) {
        EXPECT_TRUE(SameRotation(blend(a, bNegated, 0.5f), Qy(45.f)));
        EXPECT_TRUE(SameRotation(blend(a, bNegated, 2.f), Qy(80.f)));
        EXPECT_TRUE(SameRotation(blend(a, bNegated, -1.f), a));
        // A straight blend of two unit quaternions falls short of length 1, so Lerp has to
        // normalise its result.
        EXPECT_NEAR(Quaternion::Dot(blend(a, bNegated, 0.3f), blend(a, bNegated, 0.3f)), 1.f, 1e-5f);
    }
    // Factors outside 0 to 1 carry on along the arc: 1.5 * 40 = 60 degrees, and -0.5 * 40 = -20.
    // The second case negates the target, so the short way must be chosen here as well.
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Qy(0.f), Qy(40.f), 1.5f), Qy(60.f)));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(Qy(0.f), -Qy(40.f), -0.5f), Qy(-20.f)));
    // Slerp moves at constant angular speed; a plain component blend would not.
    const Quaternion from = Quaternion::Euler(0.f, 0.f, 0.f), to = Quaternion::Euler(20.f, 170.f, 5.f);
    const float total = Quaternion::Angle(from, to);
    for (float t : {0.1f, 0.25f, 0.5f, 0.9f})
        EXPECT_NEAR(Quaternion::Angle(from, Quaternion::Slerp(from, to, t)), total * t, 1e-2f) << t;
    // Nearly identical inputs take the straight-blend path and must stay finite and unit.
    const Quaternion close = Quaternion::Slerp(Qy(10.f), Qy(10.001f), 0.5f);
    EXPECT_TRUE(SameRotation(close, Qy(10.0005f)));
}

TEST(MathQuaternionBlend, AnglesAxesAndRotateTowards) {
    EXPECT_NEAR(Quaternion::Angle(Qy(10.f), Qy(50.f)), 40.f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Qy(10.f), -Qy(10.f)), 0.f, 1e-3f);
    // From -170 to 170 the short way passes through 180, so the angle is 20 and not 340.
    EXPECT_NEAR(Quaternion::Angle(Qx(-170.f), Qx(170.f)), 20.f, 1e-3f);
    float angle = 0.f;
    Vector3 axis;
    // The axis has length 2 going in and must come out with length 1. It keeps pointing down with
    // a positive angle, not up with a negative one.
    Quaternion::AngleAxis(75.f, {0.f, -2.f, 0.f}).ToAngleAxis(angle, axis);
    EXPECT_NEAR(angle, 75.f, 1e-3f);
    EXPECT_TRUE(Near(axis, Vector3::down));
    // No turn has no axis of its own, yet a unit vector is still returned, so callers can use it
    // without testing for zero.
    Quaternion::identity.ToAngleAxis(angle, axis);
    EXPECT_EQ(angle, 0.f);
    EXPECT_NEAR(axis.magnitude(), 1.f, 1e-6f);
    EXPECT_EQ(Quaternion::AngleAxis(30.f, Vector3::zero), Quaternion::identity);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity, Qy(90.f), 30.f), Qy(30.f)));
    // The limit of 200 is more than the 90 degrees to go, so the target comes back exactly and a
    // loop that waits for it can end.
    EXPECT_EQ(Quaternion::RotateTowards(Quaternion::identity, Qy(90.f), 200.f), Qy(90.f));
    // Four zeros cannot be scaled to length 1; the identity stands in and keeps a division by zero
    // out of the result.
    EXPECT_EQ(Quaternion::Normalize({0.f, 0.f, 0.f, 0.f}), Quaternion::identity);
}

// ---------------------------------------------------------------------------------------------
// Matrices

Matrix4x4 Dense() {
    Matrix4x4 m;
    // Written in storage order, so the first four numbers are column 0. With no perspective or TRS
    // pattern in it, a shortcut inverse made for such matrices would fail on it.
    const float values[16] = {2.f, -1.f, 0.5f, 3.f, 0.f, 4.f, 1.f, -2.f, 1.f, 0.f, 3.f, 0.25f, -1.f, 2.f, 0.f, 1.f};
    for (int i = 0; i < 16; ++i) m.m[i] = values[i];
    return m;
}

TEST(MathMatrixLayout, ColumnMajorWithTranslationInColumnThree) {
    EXPECT_EQ(Matrix4x4{}, Matrix4x4::zero);
    const Matrix4x4 t = Matrix4x4::TRS({5.f, 6.f, 7.f}, Quaternion::identity, Vector3::one);
    EXPECT_EQ(t(0, 3), 5.f);
    EXPECT_EQ(t(1, 3), 6.f);
    EXPECT_EQ(t(2, 3), 7.f);
    // Element (row, column) is stored at column * 4 + row, so (0, 3) is index 12. Code that hands
    // the raw array on depends on this.
    EXPECT_EQ(t.m[12], 5.f);
    EXPECT_EQ(t.GetColumn(3), (Vector4{5.f, 6.f, 7.f, 1.f}));
    EXPECT_EQ(t.GetRow(0), (Vector4{1.f, 0.f, 0.f, 5.f}));
    Matrix4x4 m = Dense();
    // Row and column access are checked against each other: the row's third number, 7, is at (1,
    // 2), and the row becomes column 1 once transposed.
    m.SetRow(1, {9.f, 8.f, 7.f, 6.f});
    EXPECT_EQ(m(1, 2), 7.f);
    EXPECT_EQ(m.transpose().GetColumn(1), (Vector4{9.f, 8.f, 7.f, 6.f}));
    m.SetColumn(2, {1.f, 2.f, 3.f, 4.f});
    EXPECT_EQ(m(3, 2), 4.f);
    EXPECT_EQ(m.transpose().transpose(), m);
}

TEST(MathMatrixTransform, TrsMatchesScaleRotateTranslateByHand) {
    struct Case {
        Vector3 position;
        Vector3 euler;
        Vector3 scale;
    };
    const Case cases[] = {
        {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f}},
        {{1.f, 2.f, 3.f}, {0.f, 90.f, 0.f}, {1.f, 1.f, 1.f}},
        {{-4.f, 0.5f, 10.f}, {30.f, -45.f, 60.f}, {2.f, 3.f, 0.5f}},
        {{0.f, 1.f, 0.f}, {10.f, 200.f, -30.f}, {-1.f, 1.f, 2.f}},
    };
    // The origin shows the translation alone, the unit x point adds one scaled axis, and the last
    // point mixes all three.
    const Vector3 points[] = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.3f, -2.f, 4.f}};
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::Euler(c.euler);
        const Matrix4x4 m = Matrix4x4::TRS(c.position, q, c.scale);
        EXPECT_TRUE(Near(m, Matrix4x4::Translate(c.position) * Matrix4x4::Rotate(q) * Matrix4x4::Scale(c.scale)));
        for (const Vector3& p : points) {
            SCOPED_TRACE(::testing::Message() << c.position << c.euler << c.scale << " point " << p);
            const Vector3 byHand = c.position + q * Vector3::Scale(c.scale, p);
            EXPECT_TRUE(Near(m.MultiplyPoint(p), byHand, 1e-4f));
            EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), byHand, 1e-4f));
            // A direction is turned and scaled but not moved, so the position is missing from the
            // expected value.
            EXPECT_TRUE(Near(m.MultiplyVector(p), q * Vector3::Scale(c.scale, p), 1e-4f));
            // The inverse has to undo the mirrored and unevenly scaled cases too, so it cannot
            // just transpose the upper 3x3 part.
            EXPECT_TRUE(Near(m.inverse().MultiplyPoint3x4(byHand), p, 1e-4f));
        }
        // Rotation and translation do not change the volume, so the scales alone decide: 2 * 3 *
        // 0.5 = 3, and -1 * 1 * 2 = -2, where the minus marks a mirrored matrix.
        EXPECT_NEAR(m.determinant(), c.scale.x * c.scale.y * c.scale.z, 1e-4f);
        EXPECT_TRUE(m.ValidTRS());
        // Decomposing and rebuilding gives the same matrix, mirrored ones included.
        EXPECT_TRUE(Near(Matrix4x4::TRS(m.GetPosition(), m.rotation(), m.lossyScale()), m, 1e-4f));
    }
    // Right operand first: scale, then move.
    EXPECT_TRUE(Near((Matrix4x4::Translate({1.f, 0.f, 0.f}) * Matrix4x4::Scale({2.f, 2.f, 2.f})).MultiplyPoint({1.f, 1.f, 1.f}),
                     {3.f, 2.f, 2.f}));
}

TEST(MathMatrixInverse, InverseTimesMatrixIsIdentity) {
    const Matrix4x4 cases[] = {
        Matrix4x4::identity,
        Matrix4x4::TRS({1.f, -2.f, 3.f}, Quaternion::Euler(20.f, 40.f, 60.f), {2.f, 0.5f, 1.5f}),
        Matrix4x4::TRS({0.f, 0.f, -5.f}, Quaternion::Euler(0.f, 180.f, 0.f), {-1.f, 1.f, 1.f}),
        Matrix4x4::Perspective(60.f, 16.f / 9.f, 0.1f, 100.f),
        Matrix4x4::Ortho(-2.f, 3.f, -1.f, 4.f, 0.5f, 20.f),
        Matrix4x4::Frustum(-1.f, 2.f, -0.5f, 1.f, 1.f, 10.f),
        Dense(),
    };
    for (const Matrix4x4& m : cases) {
        SCOPED_TRACE(::testing::Message() << m);
        // Both orders are checked. The looser tolerance allows for the rounding of the
        // projections, whose entries differ widely in size.
        EXPECT_TRUE(Near(m.inverse() * m, Matrix4x4::identity, 1e-4f));
        EXPECT_TRUE(Near(m * m.inverse(), Matrix4x4::identity, 1e-4f));
        // The tolerance is scaled by the determinant itself, as the cases range over very
        // different sizes and one fixed limit would not suit them all.
        EXPECT_NEAR(m.transpose().determinant(), m.determinant(), 1e-4f * std::fabs(m.determinant()));
    }
    Matrix4x4 singular = Dense();
    // One column is now twice another, so the matrix flattens space and cannot be undone. Callers
    // can tell this by the zero matrix they get back.
    singular.SetColumn(3, singular.GetColumn(0) * 2.f);
    EXPECT_EQ(singular.determinant(), 0.f);
    EXPECT_EQ(singular.inverse(), Matrix4x4::zero);
}

TEST(MathMatrixProjection, ClipVolumeIsMinusOneToOne) {
    const float n = 0.3f, f = 50.f, fov = 60.f, aspect = 2.f;
    const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, n, f);
    // Half the height of the view at the near plane: 0.3 * tan(30) = 0.173. The field of view is
    // therefore the vertical one, and the width follows from the aspect.
    const float top = n * std::tan(fov * 0.5f * Mathf::Deg2Rad);
    // The camera looks down -z in view space, so visible points have a negative z: the near plane
    // maps to -1 and the far plane to 1.
    EXPECT_NEAR(p.MultiplyPoint({0.f, 0.f, -n}).z, -1.f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint({0.f, 0.f, -f}).z, 1.f, 1e-4f);
    EXPECT_TRUE(Near(p.MultiplyPoint({top * aspect, top, -n}), {1.f, 1.f, -1.f}, 1e-4f));
    // The view widens with distance, so the corner at the far plane is f / n = 166.7 times as far
    // out as the near one.
    EXPECT_TRUE(Near(p.MultiplyPoint({-top * aspect * f / n, -top * f / n, -f}), {-1.f, -1.f, 1.f}, 1e-3f));
    EXPECT_EQ((p * Vector4{0.f, 0.f, -2.f, 1.f}).w, 2.f);  // w carries the view depth
    // The symmetric frustum with the same extent is the same matrix.
    EXPECT_TRUE(Near(Matrix4x4::Frustum(-top * aspect, top * aspect, -top, top, n, f), p, 1e-4f));

    // The bounds are given at the near plane. At 10 times the distance the upper right corner is
    // (30, 5), and a frustum that is not centred must still map it to (1, 1, 1).
    const Matrix4x4 off = Matrix4x4::Frustum(-1.f, 3.f, -2.f, 0.5f, 1.f, 10.f);
    EXPECT_TRUE(Near(off.MultiplyPoint({-1.f, -2.f, -1.f}), {-1.f, -1.f, -1.f}, 1e-4f));
    EXPECT_TRUE(Near(off.MultiplyPoint({30.f, 5.f, -10.f}), {1.f, 1.f, 1.f}, 1e-4f));

    const Matrix4x4 o = Matrix4x4::Ortho(-2.f, 6.f, -1.f, 3.f, 0.5f, 20.f);
    EXPECT_TRUE(Near(o.MultiplyPoint({-2.f, -1.f, -0.5f}), {-1.f, -1.f, -1.f}));
    EXPECT_TRUE(Near(o.MultiplyPoint({6.f, 3.f, -20.f}), {1.f, 1.f, 1.f}));
    // The middle of the box maps to the origin: (-2 + 6) / 2 = 2, (-1 + 3) / 2 = 1 and (0.5 + 20)
    // / 2 = 10.25. Depth is linear here, unlike in the perspective matrix.
    EXPECT_TRUE(Near(o.MultiplyPoint({2.f, 1.f, -10.25f}), {0.f, 0.f, 0.f}));
}

TEST(MathMatrixTransform, ValidTrsRejectsShearAndProjection) {
    Matrix4x4 shear = Matrix4x4::identity;
    // Tips the y axis towards x, so the columns are no longer perpendicular, which no mix of move,
    // turn and scale gives.
    shear(0, 1) = 0.5f;
    Matrix4x4 nan = Matrix4x4::identity;
    // The NaN is in the translation, so a check of the upper 3x3 part alone would let it pass.
    nan(1, 3) = std::numeric_limits<float>::quiet_NaN();
    // A scale of 0 counts as valid, although such a matrix has no inverse. So ValidTRS does not
    // promise that one exists.
    const struct {
        Matrix4x4 m;
        bool valid;
    } cases[] = {
        {Matrix4x4::identity, true},
        {Matrix4x4::TRS({1.f, 2.f, 3.f}, Quaternion::Euler(10.f, 20.f, 30.f), {1.f, -2.f, 3.f}), true},
        {Matrix4x4::Scale({0.f, 1.f, 1.f}), true},
        {shear, false},
        {Matrix4x4::Perspective(60.f, 1.f, 0.1f, 10.f), false},
        {nan, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.m.ValidTRS(), c.valid) << c.m;
}

// ---------------------------------------------------------------------------------------------
// Colours

TEST(MathColor, ByteConversionRoundsAndClamps) {
    // Values are rounded and not cut off: 0.5 * 255 = 127.5 gives 128, and 0.998 * 255 = 254.49
    // gives 254. Anything out of range is held at the nearer end, and NaN gives 0.
    const struct {
        float in;
        int byte;
    } cases[] = {{0.f, 0},   {1.f, 255}, {0.5f, 128}, {0.2f, 51},     {-0.2f, 0},
                 {1.5f, 255}, {0.998f, 254}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases) EXPECT_EQ(int{ToColor32(Color{c.in, 0.f, 0.f, 0.f}).r}, c.byte) << c.in;
    // All 256 bytes must survive the trip to float and back, so converting a picture twice does
    // not shift its colours.
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        EXPECT_EQ(ToColor32(ToColor(Color32{b, b, b, b})), (Color32{b, b, b, b}));
    }
    std::ostringstream out;
    // The channels are 8-bit and a stream would print them as characters, 65 as the letter A, so
    // they have to be widened to numbers first.
    out << Color32{255, 0, 65, 7};
    EXPECT_EQ(out.str(), "RGBA32(255, 0, 65, 7)");
}

TEST(MathColor, BlendingAndHelpers) {
    EXPECT_EQ(Color{}, Color::clear);
    EXPECT_EQ(Color::Lerp(Color::black, Color::white, 2.f), Color::white);
    EXPECT_TRUE(Near(Color::Lerp(Color::black, Color::white, 0.25f), {0.25f, 0.25f, 0.25f, 1.f}));
    // Nothing is clamped, alpha included: going one full step back from clear, away from red,
    // gives -1 in both.
    EXPECT_TRUE(Near(Color::LerpUnclamped(Color::clear, Color::red, -1.f), {-1.f, 0.f, 0.f, -1.f}));
    EXPECT_EQ(Color::red.WithAlpha(0.5f), (Color{1.f, 0.f, 0.f, 0.5f}));
    EXPECT_NEAR(Color::white.grayscale(), 1.f, 1e-6f);
    EXPECT_NEAR(Color::gray.grayscale(), 0.5f, 1e-6f);
    // The channels are weighted by how bright they look, green most and blue least, while the
    // weights still add up to 1, as white shows above.
    EXPECT_GT(Color::green.grayscale(), Color::red.grayscale());
    EXPECT_GT(Color::red.grayscale(), Color::blue.grayscale());
    EXPECT_EQ(Color::yellow * Color::cyan, Color::green);
    // Arithmetic treats alpha like the other channels and does not clamp: two opaque colours add
    // up to an alpha of 2, and subtracting them leaves 0. WithAlpha sets it right where it
    // matters.
    EXPECT_EQ(Color::red + Color::green, (Color{1.f, 1.f, 0.f, 2.f}));
    EXPECT_EQ(Color::white - Color::blue, Color::yellow.WithAlpha(0.f));
    EXPECT_EQ(Color::white * 0.5f, (Color{0.5f, 0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace lp
