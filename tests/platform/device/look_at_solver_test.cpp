// The look-at solver: no weight leaves the pose alone, full weight aims the head, the body's
// share turns the spine part way, and the turn is made afresh each frame, not piled up.
#include "platform/device/look_at_solver.h"

#include <gtest/gtest.h>

#include "platform/engine/runtime.h"

namespace lp {
namespace {

float AngleBetween(const Vector3& a, const Vector3& b) { return Vector3::Angle(a, b); }

class LookAtSolverTest : public ::testing::Test {
protected:
    LookAtSolverTest() {
        GameObject* character = runtime.CreateGameObject("Character");
        ik = character->AddComponent<BipedIK>();
        spine = runtime.CreateGameObject("Spine")->transform();
        spine->SetParent(character->transform());
        head = runtime.CreateGameObject("Head")->transform();
        head->SetParent(spine, false);
        head->localPosition = {0, 1, 0};
        look = runtime.CreateGameObject("LookPoint")->transform();
        look->SetPosition({5, 1, 0});  // to the right of the head, which faces +z
        ik->lookAt.target = look;
        ik->lookAt.head = head;
        ik->lookAt.spine = {spine};
    }
    Vector3 ToTarget() const { return look->position() - head->position(); }

    Runtime runtime;
    BipedIK* ik;
    Transform *spine, *head, *look;
};

TEST_F(LookAtSolverTest, WeightsDecideHowFarHeadAndBodyTurn) {
    struct Case {
        float weight, bodyWeight;
        float headOff, spineTurn;  // degrees: head from the target, spine from its pose
    } cases[] = {{0.f, 0.5f, 90.f, 0.f}, {1.f, 0.f, 0.f, 0.f}, {1.f, 0.5f, 0.f, 45.f}, {0.5f, 0.f, 45.f, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weight " << c.weight << ", body " << c.bodyWeight);
        ik->lookAt.weight = c.weight;
        ik->lookAt.bodyWeight = c.bodyWeight;
        runtime.Step(1.0 / 60);
        EXPECT_NEAR(AngleBetween(head->forward(), ToTarget()), c.headOff, 0.5f);
        EXPECT_NEAR(AngleBetween(spine->forward(), Vector3::forward), c.spineTurn, 0.5f);
    }
}

TEST_F(LookAtSolverTest, TheTurnIsMadeFromThePoseEachFrameAndAnAnimatedPoseIsKept) {
    ik->lookAt.weight = 0.5f;
    ik->lookAt.bodyWeight = 0.f;
    for (int i = 0; i < 10; ++i) runtime.Step(1.0 / 60);
    EXPECT_NEAR(AngleBetween(head->forward(), ToTarget()), 45.f, 0.5f) << "not piled up over frames";
    // Something else poses the head (an animation): the solver bends that pose.
    head->localRotation = Quaternion::Euler(0, -90, 0);
    runtime.Step(1.0 / 60);
    EXPECT_NEAR(AngleBetween(head->forward(), ToTarget()), 90.f, 0.5f);
    ik->lookAt.weight = 0.f;
    runtime.Step(1.0 / 60);
    EXPECT_NEAR(AngleBetween(head->forward(), Vector3::left), 0.f, 0.5f) << "back to the animated pose";
}

}  // namespace
}  // namespace lp
