/*
 * Checks how a parent and child transform combine into world poses, what reparenting keeps, and
 * how lookup, aiming and active state follow the hierarchy. The fixture gives each test a fresh
 * runtime with two unlinked objects, and the test links them as it needs. Vectors are compared per
 * component with a tolerance because rotations leave rounding errors, while links are compared as
 * exact pointers.
 */
#include "platform/engine/transform.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"

namespace lp {
namespace {

void ExpectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << actual;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << actual;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << actual;
}

class TransformTest : public ::testing::Test {
protected:
    // Must stay above the two pointers: members initialize in declaration order, and both are made
    // by this runtime.
    Runtime runtime;
    Transform* parent = runtime.CreateGameObject("Parent")->transform();
    Transform* child = runtime.CreateGameObject("Child")->transform();
};

TEST_F(TransformTest, WorldPoseComposesThroughTheParent) {
    parent->localPosition = {1, 0, 0};
    parent->localRotation = Quaternion::Euler(0, 90, 0);  // +z turns towards +x
    parent->localScale = {2, 2, 2};
    child->SetParent(parent, false);
    child->localPosition = {0, 0, 1};
    // Scale, then rotation, then offset: (0, 0, 1) doubles to (0, 0, 2), turns to (2, 0, 0) and
    // moves by (1, 0, 0) to (3, 0, 0).
    ExpectNear(child->position(), {3, 0, 0});
    ExpectNear(child->forward(), {1, 0, 0});
    ExpectNear(child->lossyScale(), {2, 2, 2});
    ExpectNear(child->InverseTransformPoint(child->position()), {0, 0, 0});
    ExpectNear(parent->TransformPoint({0, 0, 1}), child->position());
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseUnlessAskedNotTo) {
    parent->localPosition = {0, 5, 0};
    parent->localRotation = Quaternion::Euler(0, 0, 90);
    child->localPosition = {1, 2, 3};
    child->SetParent(parent);
    ExpectNear(child->position(), {1, 2, 3});
    ExpectNear(child->rotation() * Vector3::up, Vector3::up);
    child->SetParent(nullptr, false);
    // With false the local values stay as they are, so for a root they become the world pose.
    ExpectNear(child->position(), child->localPosition);
    EXPECT_EQ(parent->childCount(), 0);
}

TEST_F(TransformTest, ARootCannotBecomeItsOwnDescendant) {
    child->SetParent(parent);
    // This would close a loop, so the call must leave both links unchanged.
    parent->SetParent(child);
    EXPECT_EQ(parent->parent(), nullptr);
    EXPECT_EQ(child->parent(), parent);
}

TEST_F(TransformTest, FindWalksNamesAndLookAtFacesTheTarget) {
    child->SetParent(parent);
    Transform* leaf = runtime.CreateGameObject("Leaf")->transform();
    leaf->SetParent(child);
    EXPECT_EQ(parent->Find("Child/Leaf"), leaf);
    EXPECT_EQ(parent->Find("Child/Nope"), nullptr);
    parent->LookAt({0, 0, -10});
    ExpectNear(parent->forward(), {0, 0, -1});
    parent->RotateAround({0, 0, 0}, Vector3::up, 90);
    ExpectNear(parent->forward(), {-1, 0, 0});
}

TEST_F(TransformTest, ParentingUnderAnInactiveObjectDeactivates) {
    parent->gameObject()->SetActive(false);
    child->SetParent(parent);
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    child->SetParent(nullptr);
    // Only the parent was switched off, so the child is active again once it leaves.
    EXPECT_TRUE(child->gameObject()->activeInHierarchy());
}

}  // namespace
}  // namespace lp
