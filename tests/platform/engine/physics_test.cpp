/*
 * Casts rays at box and sphere colliders and checks which object is hit, at what distance and with
 * what normal. The fixture owns a runtime, its helpers place colliders in it, and the casts go
 * through the static Physics::Get(), which takes no runtime argument. Many tests change a
 * transform, shape, layer or active state between two casts, so that a result kept from the first
 * cast would show as a wrong answer in the second. Expected distances are worked out by hand from
 * position, half size and scale. Layer names, their JSON form and colliders placed by a scene file
 * are covered as well.
 */
#include "platform/engine/physics/physics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/physics/collider.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "support/temp_content.h"
#include "support/case_name.h"

namespace lp {
namespace {

// An absolute tolerance, chosen for distances around 10, where neighbouring floats are about 1e-6
// apart. Tests at much larger distances need a looser one, as the far sphere does.
constexpr float kTolerance = 1e-4f;

// gtest builds a new fixture for each test, so colliders and layer names set in one test don't
// reach the next.
class PhysicsTest : public ::testing::Test {
protected:
    // With the default size the box is a unit cube centred on `position`, so its front face lies
    // 0.5 before position.z: a box at z = 10 is hit from the origin at 9.5.
    BoxCollider* Box(const std::string& name, const Vector3& position, const Vector3& size = Vector3::one,
                     int layer = 0) {
        GameObject* go = runtime.CreateGameObject(name);
        go->layer = layer;
        go->transform()->localPosition = position;
        // The collider is added before its size is set, so tests that pass a size also rely on
        // shape changes being noticed after the component was added.
        auto* box = go->AddComponent<BoxCollider>();
        box->size = size;
        return box;
    }
    // As with Box, the radius is set after the component is added. The object's layer is left as
    // it was created.
    SphereCollider* Sphere(const std::string& name, const Vector3& position, float radius) {
        GameObject* go = runtime.CreateGameObject(name);
        go->transform()->localPosition = position;
        auto* sphere = go->AddComponent<SphereCollider>();
        sphere->radius = radius;
        return sphere;
    }
    // The name of what a ray from `origin` along `direction` hits first, or "" for nothing.
    std::string FirstHit(const Vector3& origin, const Vector3& direction, float maxDistance = Mathf::Infinity,
                         int mask = Physics::kDefaultRaycastLayers) {
        // Only the name comes back, so objects in one test need distinct, non-empty names: an
        // empty one would look like a miss.
        RaycastHit hit;
        if (!Physics::Get().Raycast({origin, direction}, hit, maxDistance, mask)) return "";
        return hit.gameObject()->name;
    }

    // Must be alive before a test touches Physics or LayerMask, whose static calls work on a
    // runtime they are not handed.
    Runtime runtime;
};

// The boxes are created out of depth order, so neither the nearest hit nor the sorted list can
// come from creation order. "Aside" has the smallest z but spans x from 2.5 to 3.5, beside the
// ray.
TEST_F(PhysicsTest, TakesTheNearestOfSeveralWhateverTheirOrder) {
    Box("Far", {0, 0, 15});
    Box("Near", {0, 0, 5});
    Box("Middle", {0, 0, 10});
    Box("Aside", {3, 0, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{0, 0, 0}, {0, 0, 2}}, hit));  // direction need not be unit length
    EXPECT_EQ(hit.gameObject()->name, "Near");
    EXPECT_EQ(hit.transform(), hit.collider->transform());
    // Near's front face is at 5 - 0.5 = 4.5. Distance is in world units: measured in multiples of
    // the direction, which is 2 long, it would be 2.25.
    EXPECT_NEAR(hit.distance, 4.5f, kTolerance);
    EXPECT_TRUE(ApproxEqual(hit.point, {0, 0, 4.5f}, kTolerance));
    EXPECT_TRUE(ApproxEqual(hit.normal, {0, 0, -1}, kTolerance));

    // RaycastAll returns hits nearest first, and leaves out "Aside" too.
    const auto all = Physics::Get().RaycastAll({{0, 0, 0}, Vector3::forward});
    std::vector<std::string> order;
    for (const RaycastHit& h : all) order.push_back(h.gameObject()->name);
    EXPECT_THAT(order, ::testing::ElementsAre("Near", "Middle", "Far"));
}

// Bit n of a mask stands for layer n. The three boxes stand one behind another, so each bit taken
// out of the mask uncovers the next box.
TEST_F(PhysicsTest, LayerMaskLeavesOutOtherLayers) {
    Box("Blocker", {0, 0, 3}, Vector3::one, 8);
    Box("Ignored", {0, 0, 4}, Vector3::one, LayerMask::NameToLayer("Ignore Raycast"));
    Box("Target", {0, 0, 6}, Vector3::one, 0);
    EXPECT_EQ(FirstHit({}, Vector3::forward, Mathf::Infinity, LayerMask::kEverything), "Blocker");
    EXPECT_EQ(FirstHit({}, Vector3::forward, Mathf::Infinity, ~(1 << 8)), "Ignored");
    // The default mask skips "Ignore Raycast".
    EXPECT_EQ(FirstHit({}, Vector3::forward, Mathf::Infinity, ~(1 << 8) & Physics::kDefaultRaycastLayers), "Target");
    // Target is the only box on layer 0 at this point, so this mask passes straight through the
    // two in front of it.
    EXPECT_EQ(FirstHit({}, Vector3::forward, Mathf::Infinity, LayerMask::GetMask({"Default"})), "Target");
    EXPECT_EQ(FirstHit({}, Vector3::forward, Mathf::Infinity, LayerMask::kNothing), "");
    // The object's current layer counts, not the one it had when its collider joined.
    GameObject::Find("Blocker")->layer = 0;
    // Blocker's front at 2.5 now wins over Target's at 5.5, since both are on layer 0.
    EXPECT_EQ(FirstHit({}, Vector3::forward, Mathf::Infinity, LayerMask::GetMask({"Default"})), "Blocker");
}

TEST_F(PhysicsTest, LayerNamesCanBeSetAndReadFromContent) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    // An unknown name gives -1, which is not a layer and must not be used as a shift count. This
    // also relies on a fresh runtime, as the name is set on the next line.
    EXPECT_EQ(LayerMask::NameToLayer("Interactable"), -1);
    LayerMask::SetLayerName(9, "Interactable");
    // GetMask drops names it doesn't know, so the third one adds no bit and the result is 512 + 32
    // = 544.
    EXPECT_EQ(LayerMask::GetMask({"Interactable", "UI", "NoSuchLayer"}), (1 << 9) | (1 << 5));
    EXPECT_EQ(LayerMask::LayerToName(9), "Interactable");

    ReadContext ctx("test.json", nullptr);
    LayerMask mask;
    // In content a mask may be a list of layer names, each setting its bit: 1 + 512 = 513.
    Codec<LayerMask>::Read(mask, Json::parse(R"(["Default", "Interactable"])"), ctx);
    EXPECT_EQ(mask.value, (1 << 0) | (1 << 9));
    EXPECT_TRUE(mask.Contains(9));
    EXPECT_FALSE(mask.Contains(5));
    // A plain number is taken as the bits themselves. It replaces the 513 read before and is not
    // merged with it.
    Codec<LayerMask>::Read(mask, Json(36), ctx);
    EXPECT_EQ(mask.value, 36);
    // Reading content is stricter than GetMask: an unknown name throws. The path counts from zero,
    // so "/1" points at the second entry, "Walls".
    try {
        Codec<LayerMask>::Read(mask, Json::parse(R"(["Default", "Walls"])"), ctx);
        FAIL() << "an unknown layer name was accepted";
    } catch (const LoadError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("unknown layer \"Walls\""));
        EXPECT_EQ(e.jsonPath(), "/1");
    }
}

TEST_F(PhysicsTest, LayerNamesBelongToTheirRuntime) {
    LayerMask::SetLayerName(9, "Interactable");
    {
        // While this second runtime lives, the static LayerMask calls use its names. Once the
        // block ends they must go back to the fixture's runtime, whose name for layer 9 is still
        // there.
        Runtime other;
        EXPECT_EQ(LayerMask::NameToLayer("Interactable"), -1);
    }
    EXPECT_EQ(LayerMask::NameToLayer("Interactable"), 9);
}

struct OrientedBoxCase {
    const char* what;
    Vector3 euler;
    Vector3 scale;
    Vector3 origin;  // the box sits at (0, 0, 10); the ray runs along +z
    float distance;
    Vector3 normal;
};

class PhysicsOrientedBoxTest : public PhysicsTest, public ::testing::WithParamInterface<OrientedBoxCase> {};

// The turn and scale are applied after the collider was added. Distance, normal and point are
// checked separately, since a normal can be wrong under uneven scale while the distance is right.
TEST_P(PhysicsOrientedBoxTest, HitsTheTurnedAndScaledShape) {
    const OrientedBoxCase& c = GetParam();
    BoxCollider* box = Box("Box", {0, 0, 10});
    box->transform()->SetLocalEulerAngles(c.euler);
    box->transform()->localScale = c.scale;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({c.origin, Vector3::forward}, hit)) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, kTolerance) << c.what;
    EXPECT_TRUE(ApproxEqual(hit.normal, c.normal, kTolerance)) << c.what << ": " << hit.normal;
    EXPECT_TRUE(ApproxEqual(hit.point, c.origin + Vector3::forward * c.distance, kTolerance)) << c.what;
}

// About 0.7071, half the diagonal of a unit square: the distance from the centre of the turned box
// to its corner, and each component of its face normal.
const float kHalfRoot2 = std::sqrt(0.5f);

// Front faces follow from half the scaled depth: 10 - 4/2 = 8 for the stretched box and 10 - 2/2 =
// 9 for the mirrored one. The diamond's corner is at 10 - 0.7071, and 0.2 to its side the face
// lies 0.2 deeper, at about 9.493.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsOrientedBoxTest, ::testing::Values(
    // Local x (scaled to 4) turned onto world -z: the box is 4 deep.
    OrientedBoxCase{"quarter turn, stretched", {0, 90, 0}, {4, 1, 1}, {0, 0, 0}, 8.f, {0, 0, -1}},
    // A diamond seen corner-on; right of the corner the ray meets the face turned to +x, -z.
    // Its plane: dot(p - c, n) = 0.5 with n = (h, 0, -h), p = (0.2, 0, z).
    OrientedBoxCase{"eighth turn", {0, 45, 0}, {1, 1, 1}, {0.2f, 0, 0}, 10.f + 0.2f - 0.5f / kHalfRoot2,
                    {kHalfRoot2, 0, -kHalfRoot2}},
    // Scaled in y only: the ray at y = 1.5 hits a box 4 tall but would miss a unit one.
    OrientedBoxCase{"tall", {0, 0, 0}, {1, 4, 1}, {0, 1.5f, 0}, 9.5f, {0, 0, -1}},
    // Flipped by a negative scale: still the same solid.
    OrientedBoxCase{"mirrored", {0, 0, 0}, {-2, 1, -2}, {0, 0, 0}, 9.f, {0, 0, -1}}),
    test::CaseName());

// An uneven scale above a turned child shears it, so its faces no longer meet at right angles and
// a normal that is merely rotated or scaled along would tilt. The test takes no expected normal by
// hand but checks the hit against the box's own edges.
TEST_F(PhysicsTest, BoxUnderAShearingParentIsHitOnItsSurfaceWithAPerpendicularNormal) {
    GameObject* parent = runtime.CreateGameObject("Parent");
    parent->transform()->localPosition = {0, 0, 10};
    parent->transform()->localScale = {3, 1, 1};
    BoxCollider* box = Box("Box", {});
    // `false` keeps the local values, so the box sits at the parent's position, (0, 0, 10).
    box->transform()->SetParent(parent->transform(), false);
    box->transform()->SetLocalEulerAngles({0, 30, 0});
    box->center = {0.1f, 0, 0};

    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{0.3f, 0.2f, 0}, Vector3::forward}, hit));
    const Matrix4x4 toWorld = box->transform()->localToWorldMatrix();
    // Back in the box's own space the shape is a unit cube again. Taking off the centre offset
    // puts its faces at +-0.5.
    const Vector3 local = box->transform()->InverseTransformPoint(hit.point) - box->center;
    // On a face: one coordinate at +-0.5, the others inside.
    const float faceX = std::fabs(std::fabs(local.x) - 0.5f), faceZ = std::fabs(std::fabs(local.z) - 0.5f);
    // An assertion that stops the test, because the choice of face below means nothing if the
    // point is on neither.
    ASSERT_LT(std::fmin(faceX, faceZ), kTolerance) << local;
    // Only x and z faces come into question: the ray runs level at y = 0.2 and the box turns about
    // y alone, so it can't enter through the top or bottom.
    const bool onX = faceX < faceZ;
    // The face's edges in world space, through the same (shearing) matrix.
    const Vector3 edgeA = toWorld.MultiplyVector(Vector3::up);
    // An x face is spanned by y and z, a z face by y and x. A normal at right angles to both edges
    // is at right angles to the face; its sign is settled by the dot product with the ray below.
    const Vector3 edgeB = toWorld.MultiplyVector(onX ? Vector3::forward : Vector3::right);
    EXPECT_NEAR(Vector3::Dot(hit.normal, edgeA.normalized()), 0.f, kTolerance);
    EXPECT_NEAR(Vector3::Dot(hit.normal, edgeB.normalized()), 0.f, kTolerance);
    EXPECT_NEAR(hit.normal.magnitude(), 1.f, kTolerance);
    EXPECT_LT(Vector3::Dot(hit.normal, Vector3::forward), 0.f);  // faces the ray
    // The ray starts at z = 0 and runs along +z with unit length, so distance and z must agree.
    EXPECT_NEAR(hit.distance, hit.point.z, kTolerance);
}

struct SphereCase {
    const char* what;
    Vector3 scale;
    Vector3 center;
    float distance;
};

class PhysicsSphereTest : public PhysicsTest, public ::testing::WithParamInterface<SphereCase> {};

// A sphere stays a sphere under uneven scale: its radius is multiplied by the largest scale
// component, taken without its sign.
TEST_P(PhysicsSphereTest, GrowsWithTheLargestScaleAxis) {
    const SphereCase& c = GetParam();
    SphereCollider* sphere = Sphere("Ball", {0, 0, 10}, 0.5f);
    sphere->transform()->localScale = c.scale;
    sphere->center = c.center;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{}, Vector3::forward}, hit)) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, kTolerance) << c.what;
    EXPECT_TRUE(ApproxEqual(hit.normal, {0, 0, -1}, kTolerance)) << c.what;
}

// With radius 0.5, a scale of 3 gives 1.5 and a hit at 8.5, and -4 gives 2 and a hit at 8. In the
// last case the centre moves to 10 - 2 = 8 and the radius grows to 1, so the hit is at 7.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsSphereTest, ::testing::Values(
    SphereCase{"unit", {1, 1, 1}, {}, 9.5f},
    SphereCase{"stretched in y", {1, 3, 1}, {}, 8.5f},
    SphereCase{"negative scale", {-4, 1, 1}, {}, 8.f},
    // The centre moves with the object's scale too: (0, 0, -1) local is 2 back.
    SphereCase{"offset centre", {2, 2, 2}, {0, 0, -1}, 7.f}),
    test::CaseName());

TEST_F(PhysicsTest, SphereHitSeenFromTheSideHasTheSurfaceNormal) {
    Sphere("Ball", {0, 0, 10}, 1.f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{0.6f, 0, 0}, Vector3::forward}, hit));
    // At 0.6 from the axis of a unit sphere the surface lies sqrt(1 - 0.36) = 0.8 before the
    // centre, so z is 9.2. With radius 1 the offset from the centre, (0.6, 0, -0.8), is already
    // the unit normal.
    const float z = 10.f - std::sqrt(1.f - 0.36f);
    EXPECT_NEAR(hit.distance, z, kTolerance);
    EXPECT_TRUE(ApproxEqual(hit.normal, {0.6f, 0, z - 10.f}, kTolerance)) << hit.normal;
}

TEST_F(PhysicsTest, FarSphereIsMissedOrHitByTheRaysTrueOffset) {
    // At 1000 units the squared distances carry ulps of 0.06, enough to turn a miss by 0.001
    // into a tangent hit if they are subtracted.
    Sphere("Moon", {0, 0, 1000}, 1.f);
    EXPECT_EQ(FirstHit({1.001f, 0, 0}, Vector3::forward), "");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{0.999f, 0, 0}, Vector3::forward}, hit));
    // Near the rim a small error in the ray's offset becomes a much larger one in depth, and
    // floats near 1000 are about 6e-5 apart, hence the wider tolerance. The expected distance is
    // about 999.955.
    EXPECT_NEAR(hit.distance, 1000.f - std::sqrt(1.f - 0.999f * 0.999f), 0.01f);
}

struct MissCase {
    const char* what;
    Ray ray;
    float maxDistance;
};

class PhysicsMissTest : public PhysicsTest, public ::testing::WithParamInterface<MissCase> {};

// Each case must miss both shapes, through the single cast and through RaycastAll alike.
TEST_P(PhysicsMissTest, ReportsNothing) {
    const MissCase& c = GetParam();
    Box("Box", {0, 0, 10});
    Sphere("Ball", {5, 0, 10}, 1.f);
    RaycastHit hit;
    // A value no real hit can have, so any write to the hit on a miss would show.
    hit.distance = -7.f;
    EXPECT_FALSE(Physics::Get().Raycast(c.ray, hit, c.maxDistance)) << c.what;
    EXPECT_EQ(hit.distance, -7.f) << "a miss leaves the hit alone";
    EXPECT_TRUE(Physics::Get().RaycastAll(c.ray, c.maxDistance).empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Physics, PhysicsMissTest, ::testing::Values(
    MissCase{"pointing away", {{0, 0, 0}, Vector3::back}, Mathf::Infinity},
    MissCase{"passing between", {{2.5f, 0, 0}, Vector3::forward}, Mathf::Infinity},
    MissCase{"grazing past the sphere", {{6.01f, 0, 0}, Vector3::forward}, Mathf::Infinity},
    MissCase{"too short", {{0, 0, 0}, Vector3::forward}, 9.49f},
    MissCase{"past both", {{0, 0, 20}, Vector3::forward}, Mathf::Infinity},
    MissCase{"no direction", {{0, 0, 0}, Vector3::zero}, Mathf::Infinity},
    MissCase{"negative length", {{0, 0, 0}, Vector3::forward}, -1.f},
    MissCase{"parallel to a face, just outside", {{0.5001f, 0, 0}, Vector3::forward}, Mathf::Infinity}),
    test::CaseName());

// The maximum distance is inclusive. 9.5 and the values it comes from are exact in binary, so no
// rounding blurs the comparison.
TEST_F(PhysicsTest, ExactlyTheLengthStillHits) {
    Box("Box", {0, 0, 10});
    EXPECT_EQ(FirstHit({}, Vector3::forward, 9.5f), "Box");
}

// Near hides Far, so each answer of "Far" shows that Near was really left out, and each "Near" in
// between that it came back.
TEST_F(PhysicsTest, InactiveDisabledAndDestroyedCollidersAreNotHit) {
    BoxCollider* near = Box("Near", {0, 0, 3});
    Box("Far", {0, 0, 9});
    near->SetEnabled(false);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Far");
    near->SetEnabled(true);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Near");

    near->gameObject()->SetActive(false);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Far");
    near->gameObject()->SetActive(true);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Near");

    // Under an inactive parent.
    GameObject* parent = runtime.CreateGameObject("Parent");
    // The parent stands at the origin, so Near stays in the same place and only the parent's
    // active state can change the answer.
    near->transform()->SetParent(parent->transform());
    parent->SetActive(false);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Far");
    parent->SetActive(true);

    // Gone from the moment it is destroyed, and still gone once freed.
    Object::Destroy(near->gameObject());
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Far");
    // Destroy only marks the object and the step frees it. `near` must not be used after this.
    runtime.Step(0.02);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Far");
    // Only Far is left: the destroyed collider is also gone from the count.
    EXPECT_EQ(Physics::Get().colliderCount(), 1);
}

// The object is made inactive before the component is added, so the collider has to join on
// activation and not when it is created.
TEST_F(PhysicsTest, CollidersAddedToAnInactiveObjectJoinWhenItActivates) {
    GameObject* go = runtime.CreateGameObject("Late");
    go->SetActive(false);
    go->transform()->localPosition = {0, 0, 4};
    go->AddComponent<SphereCollider>();
    EXPECT_EQ(FirstHit({}, Vector3::forward), "");
    go->SetActive(true);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Late");
}

// Takes colliders out from the middle, the end and the start, then puts some back, so that
// bookkeeping which moves entries on removal is tried in each position.
TEST_F(PhysicsTest, RemovingCollidersInAnyOrderKeepsTheRestHittable) {
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 6; ++i) boxes.push_back(Box("B" + std::to_string(i), {static_cast<float>(i) * 3.f, 0, 5}));
    // The boxes are 3 apart and 1 wide, so each ray can meet only its own box. Names come out in
    // order of position, whatever order the colliders are held in.
    auto hittable = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < 6; ++i) {
            const std::string name = FirstHit({static_cast<float>(i) * 3.f, 0, 0}, Vector3::forward);
            if (!name.empty()) names.push_back(name);
        }
        return names;
    };
    boxes[1]->SetEnabled(false);
    boxes[5]->SetEnabled(false);
    boxes[0]->SetEnabled(false);
    EXPECT_THAT(hittable(), ::testing::ElementsAre("B2", "B3", "B4"));
    boxes[5]->SetEnabled(true);
    // Destroys the component alone, and boxes[3] dangles from here on. With 5 back, 3 destroyed
    // and 2 inactive, only 4 and 5 remain.
    runtime.DestroyImmediate(boxes[3]);
    boxes[2]->gameObject()->SetActive(false);
    EXPECT_THAT(hittable(), ::testing::ElementsAre("B4", "B5"));
    boxes[1]->SetEnabled(true);
    boxes[2]->gameObject()->SetActive(true);
    EXPECT_THAT(hittable(), ::testing::ElementsAre("B1", "B2", "B4", "B5"));
    // B0 is still disabled and B3's collider destroyed, which leaves four of the six.
    EXPECT_EQ(Physics::Get().colliderCount(), 4);
}

TEST_F(PhysicsTest, FollowsTransformChangesBetweenCasts) {
    GameObject* rig = runtime.CreateGameObject("Rig");
    BoxCollider* box = Box("Box", {0, 0, 10});
    box->transform()->SetParent(rig->transform());
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Box");

    box->transform()->localPosition = {5, 0, 10};
    EXPECT_EQ(FirstHit({}, Vector3::forward), "");
    EXPECT_EQ(FirstHit({5, 0, 0}, Vector3::forward), "Box");

    rig->transform()->localPosition = {-5, 0, 0};  // only an ancestor moves
    EXPECT_EQ(FirstHit({5, 0, 0}, Vector3::forward), "");
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Box");

    rig->transform()->localScale = {1, 1, 0.5f};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{}, Vector3::forward}, hit));
    // The rig halves z: the box's centre goes from 10 to 5 and its half depth from 0.5 to 0.25, so
    // the front is at 4.75.
    EXPECT_NEAR(hit.distance, 4.75f, kTolerance);

    box->size = {1, 1, 3};  // shape settings count at once too
    ASSERT_TRUE(Physics::Get().Raycast({{}, Vector3::forward}, hit));
    // Three deep at half scale is 1.5, so the front is at 5 - 0.75.
    EXPECT_NEAR(hit.distance, 4.25f, kTolerance);

    box->transform()->SetParent(nullptr, false);  // same local values, new chain
    ASSERT_TRUE(Physics::Get().Raycast({{5, 0, 0}, Vector3::forward}, hit));
    // Without the rig the box is at its local (5, 0, 10) in full size, so the front is at 10 -
    // 1.5.
    EXPECT_NEAR(hit.distance, 8.5f, kTolerance);
}

// Every setting that shapes or places a collider is changed by itself, with a cast after it, on
// objects that have no parent. Ball and Crate start either side of the ray, so a change shows as a
// hit or a miss.
TEST_F(PhysicsTest, FollowsChangesToARootColliderBetweenCasts) {
    SphereCollider* ball = Sphere("Ball", {3, 0, 10}, 0.5f);
    BoxCollider* crate = Box("Crate", {-3, 0, 10});
    const Vector3 straight = Vector3::forward;
    EXPECT_EQ(FirstHit({}, straight), "");
    ball->radius = 4.f;  // now reaches the ray
    EXPECT_EQ(FirstHit({}, straight), "Ball");
    ball->radius = 0.5f;
    // The offset of -3 cancels the object's x of 3 and brings the small sphere onto the ray.
    ball->center = {-3, 0, 0};
    EXPECT_EQ(FirstHit({}, straight), "Ball");
    ball->center = {};
    EXPECT_EQ(FirstHit({}, straight), "");
    ball->transform()->localPosition = {0, 0, 10};
    EXPECT_EQ(FirstHit({}, straight), "Ball");
    // An offset shape swings round the object's origin when it turns.
    ball->center = {3, 0, 0};
    EXPECT_EQ(FirstHit({}, straight), "");
    ball->transform()->localRotation = Quaternion::Euler(0, 90, 0);  // the offset now points at -z
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{}, straight}, hit));
    // The turned offset puts the sphere's centre at z = 10 - 3 = 7, less the radius of 0.5.
    EXPECT_NEAR(hit.distance, 6.5f, kTolerance);
    // Ball is put back beside the ray so that the hits below can only be Crate.
    ball->transform()->localRotation = Quaternion::identity;
    ball->transform()->localPosition = {3, 0, 10};
    ball->center = {};
    // 7 wide about x = -3 spans -6.5 to 0.5, which just takes in the ray at x = 0. The scale of 7
    // and the quarter turn below reach the same span by other means.
    crate->size = {7, 1, 1};
    EXPECT_EQ(FirstHit({}, straight), "Crate");
    crate->size = Vector3::one;
    crate->transform()->localScale = {7, 1, 1};
    EXPECT_EQ(FirstHit({}, straight), "Crate");
    crate->transform()->localScale = Vector3::one;
    crate->size = {1, 1, 7};  // long along the ray, beside it
    EXPECT_EQ(FirstHit({}, straight), "");
    crate->transform()->localRotation = Quaternion::Euler(0, 90, 0);  // now across it
    EXPECT_EQ(FirstHit({}, straight), "Crate");
    // Under a parent that then moves it.
    GameObject* rig = runtime.CreateGameObject("Rig");
    crate->transform()->SetParent(rig->transform());
    EXPECT_EQ(FirstHit({}, straight), "Crate");
    rig->transform()->localPosition = {0, 10, 0};
    EXPECT_EQ(FirstHit({}, straight), "");
}

// Items on a page: the transforms above them are shared, and a move of any of them counts for
// every item, however the casts between reached each one.
TEST_F(PhysicsTest, CollidersUnderOneParentFollowEveryTransformAboveThem) {
    GameObject* book = runtime.CreateGameObject("Book");
    GameObject* page = runtime.CreateGameObject("Page");
    page->transform()->SetParent(book->transform());
    BoxCollider* left = Box("Left", {0, 0, 10});
    BoxCollider* right = Box("Right", {3, 0, 10});
    for (BoxCollider* item : {left, right}) item->transform()->SetParent(page->transform(), false);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Left");
    EXPECT_EQ(FirstHit({3, 0, 0}, Vector3::forward), "Right");

    book->transform()->localPosition = {5, 0, 0};  // two levels up
    EXPECT_EQ(FirstHit({}, Vector3::forward), "");
    EXPECT_EQ(FirstHit({5, 0, 0}, Vector3::forward), "Left");
    EXPECT_EQ(FirstHit({8, 0, 0}, Vector3::forward), "Right");

    // A quarter turn about z takes Right's offset from (3, 0) to (0, 3), so with the book at x = 5
    // it is at (5, 3). Left lies on the axis of the turn and stays.
    page->transform()->localRotation = Quaternion::Euler(0, 0, 90);  // the right item swings up
    EXPECT_EQ(FirstHit({5, 0, 0}, Vector3::forward), "Left");
    EXPECT_EQ(FirstHit({8, 0, 0}, Vector3::forward), "");
    EXPECT_EQ(FirstHit({5, 3, 0}, Vector3::forward), "Right");

    EXPECT_EQ(FirstHit({2, 3, 0}, Vector3::forward), "");
    // The page's turn lays the item's local y along world x, so 7 tall becomes a span from 1.5 to
    // 8.5, which takes in x = 2.
    right->size = {1, 7, 1};  // its own shape changes while the page stays: now long across x
    EXPECT_EQ(FirstHit({2, 3, 0}, Vector3::forward), "Right");

    // Moved to another parent, which then moves; the page, left empty, goes.
    GameObject* shelf = runtime.CreateGameObject("Shelf");
    shelf->transform()->localPosition = {0, -20, 0};
    left->transform()->SetParent(shelf->transform(), false);
    right->transform()->SetParent(shelf->transform(), false);
    runtime.DestroyImmediate(page);
    EXPECT_EQ(FirstHit({0, -20, 0}, Vector3::forward), "Left");
    EXPECT_EQ(FirstHit({3, -20, 0}, Vector3::forward), "Right");
    // Doubling x moves Right from 3 to 6 and makes it 2 wide, from 5 to 7, so the ray at x = 3 now
    // misses.
    shelf->transform()->localScale = {2, 1, 1};
    EXPECT_EQ(FirstHit({3, -20, 0}, Vector3::forward), "");
    EXPECT_EQ(FirstHit({6, -20, 0}, Vector3::forward), "Right");
    // Memory may be reused, so anything remembered by the old page's address must not be taken for
    // this new parent's.
    GameObject* another = runtime.CreateGameObject("Another");  // a new parent, maybe where the page was
    Box("Third", {0, 0, 10})->transform()->SetParent(another->transform(), false);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "Third");
    another->transform()->localPosition = {0, 20, 0};
    EXPECT_EQ(FirstHit({0, 20, 0}, Vector3::forward), "Third");
}

// The parent moves away and back between two casts while a collider under it joins: what was
// taken when it joined must not outlive the move back.
TEST_F(PhysicsTest, AColliderJoiningWhileItsParentIsAwayFollowsItBack) {
    GameObject* page = runtime.CreateGameObject("Page");
    BoxCollider* first = Box("First", {0, 0, 10});
    BoxCollider* late = Box("Late", {3, 0, 10});
    for (BoxCollider* item : {first, late}) item->transform()->SetParent(page->transform(), false);
    // Disabled before the first cast, so that cast sees only First under the page.
    late->SetEnabled(false);
    EXPECT_EQ(FirstHit({}, Vector3::forward), "First");
    page->transform()->localPosition = {0, 50, 0};
    late->SetEnabled(true);
    // The page is back where the last cast saw it, so comparing the two positions shows no change,
    // although Late joined while it was 50 higher.
    page->transform()->localPosition = {};
    EXPECT_EQ(FirstHit({3, 0, 0}, Vector3::forward), "Late");
    EXPECT_EQ(FirstHit({}, Vector3::forward), "First");
}

// From inside, a ray hits the far side of the shape, and the normal is turned inward against the
// ray.
TEST_F(PhysicsTest, RayStartingInsideHitsWhereItLeaves) {
    Box("Room", {0, 0, 0}, {4, 4, 4});
    Box("Wall", {0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Get().Raycast({{0.5f, 0, 0}, Vector3::right}, hit));
    EXPECT_EQ(hit.gameObject()->name, "Room");
    // The room reaches x = 2, and the ray starts at 0.5.
    EXPECT_NEAR(hit.distance, 1.5f, kTolerance);
    EXPECT_TRUE(ApproxEqual(hit.point, {2, 0, 0}, kTolerance));
    EXPECT_TRUE(ApproxEqual(hit.normal, {-1, 0, 0}, kTolerance));  // towards the origin
    // Something nearer than the way out is still the nearest hit.
    Box("Crate", {0, 0, 1.5f}, {1, 1, 0.2f});
    ASSERT_TRUE(Physics::Get().Raycast({{}, Vector3::forward}, hit));
    EXPECT_EQ(hit.gameObject()->name, "Crate");
    // Crate's front is at 1.5 - 0.1 = 1.4, before the ray leaves the room at 2.
    EXPECT_NEAR(hit.distance, 1.4f, kTolerance);

    Sphere("Bubble", {0, 20, 0}, 2.f);
    ASSERT_TRUE(Physics::Get().Raycast({{0, 21, 0}, Vector3::up}, hit));
    EXPECT_EQ(hit.gameObject()->name, "Bubble");
    // The sphere's top is at y = 22 and the ray starts at 21.
    EXPECT_NEAR(hit.distance, 1.f, kTolerance);
    EXPECT_TRUE(ApproxEqual(hit.normal, {0, -1, 0}, kTolerance));
}

TEST_F(PhysicsTest, RaycastAllReusesTheCallersList) {
    // Created farthest first, at z = 20, 17, 14, 11 and 8, so the list has to be sorted to put B4
    // in front.
    for (int i = 0; i < 5; ++i) Box("B" + std::to_string(i), {0, 0, 20.f - static_cast<float>(i) * 3.f});
    std::vector<RaycastHit> hits;
    EXPECT_EQ(Physics::Get().RaycastAll({{}, Vector3::forward}, hits), 5);
    for (size_t i = 1; i < hits.size(); ++i) EXPECT_LE(hits[i - 1].distance, hits[i].distance);
    EXPECT_EQ(hits.front().gameObject()->name, "B4");
    // The list still holds five hits from the call before. It must be replaced, not added to, so
    // that its size matches the returned count.
    EXPECT_EQ(Physics::Get().RaycastAll({{}, Vector3::forward}, hits, 11.f), 2);  // fronts at 7.5 and 10.5
    EXPECT_EQ(hits.size(), 2u);
}

// A cast on the collider itself looks at that shape alone: "Nearer" is in the way but doesn't
// count. The maximum distance still applies.
TEST_F(PhysicsTest, OneColliderCanBeCastAlone) {
    BoxCollider* box = Box("Box", {0, 0, 10});
    Box("Nearer", {0, 0, 2});
    RaycastHit hit;
    ASSERT_TRUE(box->Raycast({{}, Vector3::forward}, hit, 100.f));
    EXPECT_EQ(hit.collider, box);
    EXPECT_NEAR(hit.distance, 9.5f, kTolerance);
    EXPECT_FALSE(box->Raycast({{}, Vector3::forward}, hit, 9.f));
}

TEST_F(PhysicsTest, SceneContentPlacesColliders) {
    test::TempContent content;
    // The content root has to be set before the scene is loaded by name.
    runtime.assets().SetRoot(content.root());
    content.Scene("Colliders", R"({ "name": "Colliders", "objects": [
        { "name": "Door", "layer": 5, "transform": { "position": [0, 0, 10] },
          "components": [ { "type": "BoxCollider", "center": [0, 0, 1], "size": [2, 2, 2] } ] },
        { "name": "Ball", "transform": { "position": [0, 0, 5], "scale": [2, 2, 2] },
          "components": [ { "type": "SphereCollider", "radius": 0.25, "enabled": false } ] } ] })");
    runtime.scenes().LoadSceneNow("Colliders");
    RaycastHit hit;
    // The mask lets through layer 5, the Door's. Its centre is at 10 + 1 = 11 with half depth 1,
    // so the front is at 10.
    ASSERT_TRUE(Physics::Get().Raycast({{}, Vector3::forward}, hit, Mathf::Infinity, LayerMask::GetMask({"UI"})));
    EXPECT_EQ(hit.gameObject()->name, "Door");
    EXPECT_NEAR(hit.distance, 10.f, kTolerance);
    // The scene file names its components by type, and the registry holds these types with their
    // base, so SphereCollider is known to be a Collider.
    const TypeInfo* sphere = Registry::Get().Find("SphereCollider");
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->IsA(*Registry::Get().Find("Collider")));
    GameObject::Find("Ball")->GetComponent<SphereCollider>()->SetEnabled(true);
    ASSERT_TRUE(Physics::Get().Raycast({{}, Vector3::forward}, hit));
    EXPECT_EQ(hit.gameObject()->name, "Ball");
    // Radius 0.25 at scale 2 is 0.5, so Ball, once enabled, is hit at 5 - 0.5, before the Door.
    EXPECT_NEAR(hit.distance, 4.5f, kTolerance);
}

}  // namespace
}  // namespace lp
