/*
 * Checks the shape FillRegion returns for a partly filled box, from its geometry alone and without
 * a scene. CoverageOf reads the points as a triangle fan and reduces them to an area, a centroid
 * and a winding flag. The test compares these with a table of methods, origins, directions and
 * amounts. The area shows how much is covered and the centroid shows which side, so the order and
 * number of the points are free to change as long as they form a proper fan.
 */
#include "platform/render/ui_fill.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/case_name.h"

namespace lp::render {
namespace {

// The fan's triangles: their total area, their centroid, and whether all turn the same way
// (a fan that folds over itself would count some of the box twice).
struct Coverage {
    float area = 0.f;
    Vector2 centroid;
    bool oneWinding = true;
};

// Point 0 is the hub, and each following pair of points makes a triangle with it. Fewer than three
// points make none, so the area stays 0 and the centroid keeps its default.
Coverage CoverageOf(const FillShape& shape) {
    Coverage c;
    float sign = 0.f;
    Vector2 weighted;
    const Vector2 a = shape.points[0];
    for (int i = 1; i + 1 < shape.count; ++i) {
        const Vector2 b = shape.points[static_cast<size_t>(i)], d = shape.points[static_cast<size_t>(i + 1)];
        const float twice = Vector2::Cross(b - a, d - a);
        // Slivers are skipped: when points coincide or lie in a line, the sign of the cross
        // product is only rounding noise and could clear `oneWinding` wrongly.
        if (std::fabs(twice) < 1e-3f) continue;
        if (sign != 0.f && (twice > 0.f) != (sign > 0.f)) c.oneWinding = false;
        sign = twice;
        const float area = std::fabs(twice) * 0.5f;
        c.area += area;
        // A triangle's centroid is the mean of its corners. Weighting it by area makes the sum,
        // divided by the total, the centroid of the whole shape.
        weighted += (a + b + d) / 3.f * area;
    }
    // An empty fill has no area to divide by.
    if (c.area > 0.f) c.centroid = weighted / c.area;
    return c;
}

struct FillCase {
    const char* what;
    FillMethod method;
    FillOrigin origin;
    bool clockwise;
    float amount;
    // Kept apart from `amount` because amounts beyond 1 are limited: 3 covers a share of 1.
    float share;      // of the box's area
    Vector2 centroid;  // where the covered part's middle is, in the 200 x 100 box at (100, 50)
};

class UiFillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(UiFillTest, CoversItsShareOfTheBoxOnTheRightSide) {
    const FillCase& c = GetParam();
    // Off the origin and twice as wide as tall, so forgetting the box's corner or treating it as
    // square shows up. An eighth from the top must reach the corner (300, 150): the triangle with
    // (200, 100) and (200, 150) has area 2500, which is 0.125 of 20000. A true 45 degree ray would
    // meet the top edge at x = 250 and cover half of that.
    const UiRect box{{100.f, 50.f}, {300.f, 150.f}};
    const FillShape shape = FillRegion(box, c.method, c.origin, c.clockwise, c.amount);
    const Coverage coverage = CoverageOf(shape);
    EXPECT_NEAR(coverage.area / (200.f * 100.f), c.share, 1e-4f);
    EXPECT_TRUE(coverage.oneWinding);
    // Area and centroid could both match while a point lies outside the box, so each point is
    // checked too.
    for (int i = 0; i < shape.count; ++i) {
        const Vector2 p = shape.points[static_cast<size_t>(i)];
        EXPECT_TRUE(p.x >= 100.f - 1e-3f && p.x <= 300.f + 1e-3f && p.y >= 50.f - 1e-3f && p.y <= 150.f + 1e-3f)
            << "point " << i << " at " << p.x << ", " << p.y;
    }
    // With nothing covered there is no middle to compare. For three quarters, taking the upper
    // left quarter from the whole gives x = (200 - 0.25 * 150) / 0.75 = 216.667.
    if (c.share > 0.f) {
        EXPECT_NEAR(coverage.centroid.x, c.centroid.x, 0.5f);
        EXPECT_NEAR(coverage.centroid.y, c.centroid.y, 0.5f);
    }
}

// A quadrant's triangle halves have their centroids a third of the way in: a quarter of the
// box, from the centre to a corner, has its middle halfway along each side of it.
INSTANTIATE_TEST_SUITE_P(UiFill, UiFillTest, ::testing::Values(
    FillCase{"radial quarter from the top clockwise is the upper right", FillMethod::Radial360, FillOrigin::Top, true, 0.25f, 0.25f, {250.f, 125.f}},
    FillCase{"radial quarter from the top anticlockwise is the upper left", FillMethod::Radial360, FillOrigin::Top, false, 0.25f, 0.25f, {150.f, 125.f}},
    FillCase{"radial quarter from the bottom clockwise is the lower left", FillMethod::Radial360, FillOrigin::Bottom, true, 0.25f, 0.25f, {150.f, 75.f}},
    FillCase{"radial quarter from the right clockwise is the lower right", FillMethod::Radial360, FillOrigin::Right, true, 0.25f, 0.25f, {250.f, 75.f}},
    FillCase{"radial quarter from the left clockwise is the upper left", FillMethod::Radial360, FillOrigin::Left, true, 0.25f, 0.25f, {150.f, 125.f}},
    FillCase{"radial half from the top clockwise is the right half", FillMethod::Radial360, FillOrigin::Top, true, 0.5f, 0.5f, {250.f, 100.f}},
    FillCase{"radial eighth reaches the corner", FillMethod::Radial360, FillOrigin::Top, true, 0.125f, 0.125f, {233.333f, 133.333f}},
    FillCase{"radial three quarters leaves the upper left", FillMethod::Radial360, FillOrigin::Top, true, 0.75f, 0.75f, {216.667f, 91.667f}},
    FillCase{"radial whole", FillMethod::Radial360, FillOrigin::Top, true, 1.f, 1.f, {200.f, 100.f}},
    FillCase{"radial nothing", FillMethod::Radial360, FillOrigin::Top, true, 0.f, 0.f, {}},
    FillCase{"horizontal from the left", FillMethod::Horizontal, FillOrigin::Left, true, 0.3f, 0.3f, {130.f, 100.f}},
    FillCase{"horizontal from the right", FillMethod::Horizontal, FillOrigin::Right, true, 0.3f, 0.3f, {270.f, 100.f}},
    FillCase{"vertical from the bottom", FillMethod::Vertical, FillOrigin::Bottom, true, 0.5f, 0.5f, {200.f, 75.f}},
    FillCase{"vertical from the top", FillMethod::Vertical, FillOrigin::Top, true, 0.5f, 0.5f, {200.f, 125.f}},
    FillCase{"more than whole is whole", FillMethod::Vertical, FillOrigin::Bottom, true, 3.f, 1.f, {200.f, 100.f}}), test::CaseName());

}  // namespace
}  // namespace lp::render
