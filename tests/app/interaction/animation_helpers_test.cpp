// The animation and display helpers: stretch-in growth (and a stop-all leaving it part-grown),
// a spin of so many turns, the billboard that keeps one axis, the pulse that snaps back, the
// timeline helper's first scale, the scrolling texture and the random picture.
#include <gtest/gtest.h>

#include "app/interaction/billboard_to_camera.h"
#include "app/interaction/clear_trail.h"
#include "app/interaction/random_image.h"
#include "app/interaction/billboards.h"
#include "app/interaction/scales.h"
#include "app/interaction/scissor_control.h"
#include "app/interaction/scroll_uv.h"
#include "app/interaction/spin_in_timeline.h"
#include "app/interaction/stretch_in.h"
#include "app/interaction/timeline_event_helper.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/runtime.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {
namespace {

// A fiftieth of a second; the frame counts below stand for durations, and some tolerances are one
// frame's share of a movement.
constexpr double kFrame = 0.02;

// Each test puts one helper on an object of its own and drives it by whole frames.
class AnimationHelpers : public ::testing::Test {
protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
    }
    // The scale is set before the component is added, so a helper that records its starting scale
    // on waking sees the authored one.
    template <class T>
    T* On(const std::string& name, Vector3 scale = Vector3::one) {
        GameObject* object = runtime.CreateGameObject(name);
        object->transform()->localScale = scale;
        return object->AddComponent<T>();
    }
    Runtime runtime;
};

TEST_F(AnimationHelpers, StretchInStartsFlatAndLowAndGrowsBackHigherThanItStarted) {
    auto* stretch = On<StretchIn>("Tree", {1, 2, 1});
    stretch->timeToScaleIn = 1.f;
    Transform* t = stretch->transform();
    runtime.Step(kFrame);
    EXPECT_FLOAT_EQ(t->localScale.y, 0.f);
    // Half the height of 2 below its place, so the foot of a shape centred on its origin stays put
    // while the height is 0.
    EXPECT_FLOAT_EQ(t->localPosition.y, -1.f);
    EXPECT_FLOAT_EQ(t->localScale.x, 1.f);
    stretch->ScaleIn();
    // 1.1 s for a growth of 1 s, so it has ended with a few frames to spare.
    Run(55);
    // A frame adds 2 * 0.02 = 0.04 to the height, and the last step is not cut off at the target,
    // hence a range and not an exact value.
    EXPECT_NEAR(t->localScale.y, 2.f, 2.f * kFrame + 1e-4f) << "at most one frame's share past";
    EXPECT_GE(t->localScale.y, 2.f - 1e-4f);
    // Height and position move by the same amount, from 0 and -1 to about 2 and 1, so the object
    // ends 1 above where it was placed.
    EXPECT_NEAR(t->localPosition.y, t->localScale.y - 1.f, 1e-4f) << "it rose as much as it grew";
}

TEST_F(AnimationHelpers, AStopAllOfTheSchedulerLeavesAStretchPartGrown) {
    auto* stretch = On<StretchIn>("Tree", {1, 2, 1});
    stretch->timeToScaleIn = 1.f;
    runtime.Step(kFrame);
    stretch->ScaleIn();
    // 0.4 s of 1 s brings the height to about 0.8, inside the bounds checked at the end.
    Run(20);
    RoutineScheduler::Get().StopAll();
    const float grown = stretch->transform()->localScale.y;
    // These 40 frames would have finished the growth had its routine survived.
    Run(40);
    EXPECT_FLOAT_EQ(stretch->transform()->localScale.y, grown);
    EXPECT_GT(grown, 0.5f);
    EXPECT_LT(grown, 1.5f);
}

TEST_F(AnimationHelpers, SpinTurnsItsRotationsAboutTheChosenWorldAxis) {
    struct Case {
        SpinInTimeline::Axis axis;
        Vector3 about;
    } cases[] = {{SpinInTimeline::Axis::x, Vector3::right}, {SpinInTimeline::Axis::y, Vector3::up},
                 {SpinInTimeline::Axis::z, Vector3::forward}};
    for (const Case& c : cases) {
        auto* spin = On<SpinInTimeline>("Spinner");
        spin->rotations = 1.5f;
        spin->axis = c.axis;
        spin->Spin(0.5f);
        // Half a second in steps: 540 degrees ends half a turn round.
        Run(13);
        const Quaternion halfway = spin->transform()->rotation();
        Run(13);
        EXPECT_NEAR(Quaternion::Angle(spin->transform()->rotation(), Quaternion::AngleAxis(540.f, c.about)), 0.f, 0.05f);
        // The end position alone could also come from a jump at the last moment; this shows that
        // the object was turning on the way.
        EXPECT_GT(Quaternion::Angle(halfway, Quaternion::identity), 1.f);
        runtime.Destroy(spin->gameObject());
    }
}

TEST_F(AnimationHelpers, BillboardKeepsTheChosenAxisUnlessTrackingCompletely) {
    auto* camera = runtime.CreateGameObject("Camera")->transform();
    // The board stays at the origin, so the direction to the camera equals the camera's position.
    // Without height that leaves straight back, which the y-only case expects.
    camera->SetPosition({0, 5, -10});
    auto* board = On<BillboardToCamera>("Board");
    board->cameraTransform = camera;
    board->axisRotation = BillboardToCamera::AxisRotatoin::Y;
    runtime.Step(kFrame);
    EXPECT_NEAR(Vector3::Angle(board->transform()->forward(), Vector3::back), 0.f, 0.01f) << "level: turned about y only";
    board->trackCompletely = true;
    runtime.Step(kFrame);
    EXPECT_NEAR(Vector3::Angle(board->transform()->forward(), camera->position()), 0.f, 0.01f);
}

TEST_F(AnimationHelpers, ScissorsRockWhileEnabledAndStandUprightWhenDisabled) {
    auto* scissors = On<scissorControl>("Scissors");
    float lowest = 0.f;
    for (int i = 0; i < 100; ++i) {  // two seconds: there and back
        runtime.Step(kFrame);
        // The angle reads 0 to 360, so a lean to the other side comes out as 335; DeltaAngle turns
        // that into -25, and min can then find the furthest lean.
        lowest = std::min(lowest, Mathf::DeltaAngle(0.f, scissors->transform()->localEulerAngles().z));
    }
    EXPECT_NEAR(lowest, -25.f, 0.5f);
    EXPECT_NEAR(Mathf::DeltaAngle(0.f, scissors->transform()->localEulerAngles().z), 0.f, 1.f) << "back again";
    // Lets the scissors lean over again, so that disabling them has something to undo.
    Run(20);
    scissors->SetEnabled(false);
    // Compared exactly and before another frame: the upright pose is set by the disabling itself.
    EXPECT_EQ(scissors->transform()->rotation(), Quaternion::identity);
    Run(5);
    EXPECT_EQ(scissors->transform()->rotation(), Quaternion::identity) << "its tween is gone";
}

TEST_F(AnimationHelpers, VideoBillboardsLookTowardsTheMainCamera) {
    GameObject* camera = runtime.CreateGameObject("Camera");
    // The tag is what makes this the main camera; the board is given no reference to it.
    camera->tag = Camera::kMainCameraTag;
    camera->AddComponent<Camera>();
    camera->transform()->SetPosition({3, 4, -5});
    auto* board = On<videoBillboard>("Screen");
    board->transform()->SetPosition({0, 4, 0});
    Run(2);
    // The board stands at the same height as the camera, so the direction is (3, 4, -5) minus (0,
    // 4, 0), which is level.
    EXPECT_NEAR(Vector3::Angle(board->transform()->forward(), Vector3{3, 0, -5}), 0.f, 0.01f);
}

TEST_F(AnimationHelpers, ScalesGrowsUntilThreeWiderThenSnapsBackToItsStart) {
    auto* pulse = On<Scales>("Pulse");
    Run(1);
    float widest = 1.f;
    bool snapped = false;
    // Ends at the first frame in which the object is narrower than before; the limit of 80 frames
    // keeps a pulse that does not snap back from looping for ever.
    for (int i = 0; i < 80 && !snapped; ++i) {
        runtime.Step(kFrame);
        const float x = pulse->transform()->localScale.x;
        snapped = x < widest;
        if (!snapped) widest = x;
    }
    ASSERT_TRUE(snapped);
    // Three wider than the start of 1, with at most one frame's growth beyond it.
    EXPECT_NEAR(widest, 4.f, 2.f * kFrame + 1e-4f);
    EXPECT_GE(widest, 4.f - 1e-4f);
    EXPECT_EQ(pulse->transform()->localScale, Vector3::one);
}

TEST_F(AnimationHelpers, TimelineHelperScalesInToTheScaleOfItsFirstCall) {
    auto* helper = On<TimelineEventHelper>("Figure", {2, 2, 2});
    helper->ScaleObjectIn(0.2f);
    // 11 frames are 0.22 s, one more than the 0.2 s tween needs.
    Run(11);
    EXPECT_NEAR(helper->transform()->localScale.x, 2.f, 1e-5f);
    helper->ScaleObjectOut(0.2f);
    Run(11);
    EXPECT_NEAR(helper->transform()->localScale.x, 0.f, 1e-5f);
    EXPECT_TRUE(helper->gameObject()->activeSelf());
    // A scale unlike the first one, so that a helper recording it afresh would grow to 5 and be
    // caught.
    helper->transform()->localScale = {5, 5, 5};
    helper->ScaleObjectIn(0.2f);
    Run(11);
    EXPECT_NEAR(helper->transform()->localScale.x, 2.f, 1e-5f) << "the first call's scale";
    // This call finds no effect and that result is remembered, which is why the one added next is
    // not started.
    helper->StartParticleSystem();  // none on the object: nothing happens
    auto* effect = helper->gameObject()->AddComponent<ParticleSystem>();
    // Without this stop the last check could not tell an effect the helper started from one that
    // was still playing.
    effect->Stop();  // it played on waking
    helper->StartParticleSystem();
    EXPECT_FALSE(effect->isPlaying()) << "looked up once, on the first call";
}

TEST_F(AnimationHelpers, ScrollUvSlidesItsOwnMaterialAndRandomImagePicksOneOfItsSprites) {
    auto* scroll = On<ScrollUV>("Water");
    auto* renderer = scroll->gameObject()->AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>();
    renderer->SetSharedMaterial(shared);
    scroll->direction = {0, 2};
    scroll->speed = 0.5f;
    // One second at direction 2 and speed 0.5 moves the offset by 2 * 0.5 * 1 = 1.
    Run(50);
    EXPECT_NEAR(renderer->material()->mainTextureOffset.y, 1.f, 1e-4f);
    // The renderer must have made its own material, or everything sharing this one would scroll
    // with it.
    EXPECT_EQ(shared->mainTextureOffset, Vector2{}) << "its own copy";

    auto* random = On<RandomImage>("Sticker");
    random->gameObject()->AddComponent<Image>();
    for (int i = 0; i < 3; ++i) random->images.push_back(Sprite::Create(Texture::Create(1, 1)));
    runtime.Step(kFrame);
    const auto& shown = random->gameObject()->GetComponent<Image>()->sprite;
    // The pick is random, so any of the three will do; an image left without a sprite would not be
    // found in the list.
    EXPECT_NE(std::find(random->images.begin(), random->images.end(), shown), random->images.end());
}

}  // namespace
}  // namespace lp
