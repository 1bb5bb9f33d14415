/*
 * Checks the easing curves both as functions of time and as names in content. One constant table
 * pairs each curve with its name and its values at the quarter points, and three of the four tests
 * walk it, so a curve added to the enum without a row here fails the coverage test. The curve test
 * calls Evaluate directly, while the other two go through Codec<Ease> with a ReadContext, which
 * tracks the JSON path that a load error reports. The tests share nothing but the table, so their
 * order does not matter.
 */
#include "platform/tween/ease.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/codec.h"
#include "platform/engine/load_error.h"

namespace lp {
namespace {

// One row per curve. The samples lie inside the range; the ends need no columns because each curve
// must give exactly 0 at 0 and 1 at 1.
struct EaseCase {
    Ease ease;
    const char* name;
    float at25, at50, at75;
};

// Reference values of the standard curves (back overshoot 1.70158, 1.70158 * 1.525 in-out).
const EaseCase kCases[] = {
    {Ease::Linear, "linear", 0.25f, 0.5f, 0.75f},
    {Ease::InQuad, "easeInQuad", 0.0625f, 0.25f, 0.5625f},
    {Ease::OutQuad, "easeOutQuad", 0.4375f, 0.75f, 0.9375f},
    {Ease::InOutQuad, "easeInOutQuad", 0.125f, 0.5f, 0.875f},
    {Ease::InCubic, "easeInCubic", 0.015625f, 0.125f, 0.421875f},
    {Ease::OutCubic, "easeOutCubic", 0.578125f, 0.875f, 0.984375f},
    {Ease::InOutCubic, "easeInOutCubic", 0.0625f, 0.5f, 0.9375f},
    {Ease::InQuart, "easeInQuart", 0.00390625f, 0.0625f, 0.31640625f},
    {Ease::OutQuart, "easeOutQuart", 0.68359375f, 0.9375f, 0.99609375f},
    {Ease::InOutQuart, "easeInOutQuart", 0.03125f, 0.5f, 0.96875f},
    {Ease::InQuint, "easeInQuint", 0.0009765625f, 0.03125f, 0.2373046875f},
    {Ease::OutQuint, "easeOutQuint", 0.7626953125f, 0.96875f, 0.9990234375f},
    {Ease::InOutQuint, "easeInOutQuint", 0.015625f, 0.5f, 0.984375f},
    {Ease::InSine, "easeInSine", 0.0761204675f, 0.292893219f, 0.617316568f},
    {Ease::OutSine, "easeOutSine", 0.382683432f, 0.707106781f, 0.923879533f},
    {Ease::InOutSine, "easeInOutSine", 0.146446609f, 0.5f, 0.853553391f},
    {Ease::InExpo, "easeInExpo", 0.00552427173f, 0.03125f, 0.176776695f},
    {Ease::OutExpo, "easeOutExpo", 0.823223305f, 0.96875f, 0.994475728f},
    {Ease::InOutExpo, "easeInOutExpo", 0.015625f, 0.5f, 0.984375f},
    {Ease::InCirc, "easeInCirc", 0.0317541634f, 0.133974596f, 0.338562172f},
    {Ease::OutCirc, "easeOutCirc", 0.661437828f, 0.866025404f, 0.968245837f},
    {Ease::InOutCirc, "easeInOutCirc", 0.0669872981f, 0.5f, 0.933012702f},
    {Ease::InBack, "easeInBack", -0.0641365625f, -0.0876975f, 0.182590312f},
    {Ease::OutBack, "easeOutBack", 0.817409688f, 1.0876975f, 1.06413656f},
    {Ease::InOutBack, "easeInOutBack", -0.0996818437f, 0.5f, 1.09968184f},
    {Ease::InElastic, "easeInElastic", -0.00552427173f, -0.015625f, 0.0883883476f},
    {Ease::OutElastic, "easeOutElastic", 0.911611652f, 1.015625f, 1.00552427f},
    {Ease::InOutElastic, "easeInOutElastic", 0.0119694444f, 0.5f, 0.988030556f},
    {Ease::InBounce, "easeInBounce", 0.02734375f, 0.234375f, 0.52734375f},
    {Ease::OutBounce, "easeOutBounce", 0.47265625f, 0.765625f, 0.97265625f},
    {Ease::InOutBounce, "easeInOutBounce", 0.1171875f, 0.5f, 0.8828125f},
};

TEST(EaseTest, TheTableCoversEveryEase) {
    // A set drops duplicates, so equal sizes mean that no curve has two rows. With that settled, a
    // table as long as the list of enum names leaves no curve out.
    std::set<Ease> seen;
    for (const EaseCase& c : kCases) seen.insert(c.ease);
    EXPECT_EQ(seen.size(), std::size(kCases));
    EXPECT_EQ(std::size(kCases), std::size(EnumNames<Ease>::entries));
}

TEST(EaseTest, EveryCurveMatchesItsReferenceValuesAndEndsExactly) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Compared without tolerance: a formula that comes out a rounding error away from 0 or 1
        // at its ends fails here, while the inner samples below may differ by 1e-6.
        EXPECT_EQ(Evaluate(c.ease, 0.f), 0.f);
        EXPECT_EQ(Evaluate(c.ease, 1.f), 1.f);
        EXPECT_NEAR(Evaluate(c.ease, 0.25f), c.at25, 1e-6f);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.at50, 1e-6f);
        EXPECT_NEAR(Evaluate(c.ease, 0.75f), c.at75, 1e-6f);
        // Outside 0..1 the ends hold.
        EXPECT_EQ(Evaluate(c.ease, -0.5f), 0.f);
        EXPECT_EQ(Evaluate(c.ease, 3.f), 1.f);
    }
}

TEST(EaseTest, ContentReadsAndWritesEveryEaseByName) {
    ReadContext ctx("test.json", nullptr);
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Start from a value other than the expected one, so that a Read that leaves its target
        // untouched cannot pass, not even for Linear.
        Ease read = c.ease == Ease::Linear ? Ease::OutBounce : Ease::Linear;
        Codec<Ease>::Read(read, Json(c.name), ctx);
        EXPECT_EQ(read, c.ease);
        EXPECT_EQ(Codec<Ease>::Write(c.ease), Json(c.name));
        EXPECT_EQ(EaseName(c.ease), c.name);
    }
}

TEST(EaseTest, AnUnknownNameFailsAtLoadListingTheNames) {
    ReadContext ctx("page.json", nullptr);
    // The scope must stay alive through the loop: it is what puts "/ease" into the path checked
    // below.
    auto scope = ctx.Enter("ease");
    Ease ease = Ease::Linear;
    for (const char* wrong : {"easeOutBonce", "EaseOutBack", "easeOut", ""}) {
        SCOPED_TRACE(wrong);
        try {
            Codec<Ease>::Read(ease, Json(wrong), ctx);
            // Reached only if Read did not throw. FAIL also returns from the test, so the
            // remaining names are not tried.
            FAIL() << "accepted";
        } catch (const LoadError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("unknown value \"" + std::string(wrong) + "\""));
            // The start of the list and, below, its last name together show that the message
            // offers the whole list and is not cut short.
            EXPECT_THAT(e.what(), ::testing::HasSubstr("linear, easeInQuad, easeOutQuad, easeInOutQuad"));
            EXPECT_THAT(e.what(), ::testing::HasSubstr("easeInOutBounce"));
            EXPECT_EQ(e.jsonPath(), "/ease");
        }
    }
}

}  // namespace
}  // namespace lp
