// The gaze ray's frame rules and the reticle's dwell click, driven through real frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/vr/gaze_test_scene.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/services/debug_draw.h"
#include "support/case_name.h"
#include "support/scripted.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using test::GazeTestScene;
using test::RecordingTarget;

// Plays scripted gazes through whole frames and compares the calls the targets received, stamped
// with their frame numbers. In a frame the gaze ray picks a target and informs it and the reticle,
// then the scripted action may interfere, and last the tweens advance the ring, which clicks when
// full. Frame numbers count from 1 and a quarter-second step fills a quarter of the ring, so the
// expected frames follow by counting. Separate tests cover the shared reticle instance and the
// debug line.
constexpr float kTolerance = 1e-4f;

// Three targets and a plain wall in front of the camera; `looks` gives one frame per character:
// 'A', 'B', 'C' or 'W' look at that object, '.' looks away at nothing.
class GazeSceneTest : public ::testing::Test {
protected:
    GazeSceneTest() {
        // The targets stand 6 units apart at the same depth and the wall is 6 units above B, so
        // looking at one box's centre does not hit another. Their order gives the indices that
        // Play derives from the letters.
        for (auto [name, x] : {std::pair{"A", -6.f}, std::pair{"B", 0.f}, std::pair{"C", 6.f}}) {
            RecordingTarget* target = scene.Target(name, {x, 0.f, 10.f});
            target->log = &log;
            targets.push_back(target);
        }
        wall = scene.Box("W", {0.f, 6.f, 10.f});
        // Runs after the gaze ray in every frame, so a case can act between it and the tweens.
        actions = runtime.CreateGameObject("Actions")->AddComponent<test::Scripted>();
    }

    // One character is one frame: the camera is turned first and the frame then runs with that
    // view. 'C' becomes index 2; a letter past 'C' makes at() throw instead of reading outside the
    // list.
    void Play(const std::string& looks) {
        for (char look : looks) {
            if (look == '.') scene.LookAway();
            else if (look == 'W') scene.LookAt(wall);
            else scene.LookAt(targets.at(static_cast<size_t>(look - 'A')));
            scene.Step();
        }
    }
    // The dot in the compared suffix matters: "3:A.EndHovering" ends with "Hovering" but not with
    // ".Hovering", so ended hovers are not counted as hovers.
    std::vector<std::string> Calls(const std::string& kind) const {
        std::vector<std::string> out;
        for (const std::string& entry : log)
            if (entry.ends_with("." + kind)) out.push_back(entry);
        return out;
    }

    // Must stay declared before scene, whose initializer uses it; members are constructed in
    // declaration order.
    Runtime runtime;
    GazeTestScene scene{runtime};
    std::vector<std::string> log;
    std::vector<RecordingTarget*> targets;
    GameObject* wall = nullptr;
    test::Scripted* actions = nullptr;
};

// ---- which target hears what, frame by frame ------------------------------------------------

struct FrameCase {
    std::string what;
    std::string looks;
    std::vector<std::string> calls;
};

// The parameter comes in through WithParamInterface because GazeSceneTest already derives from
// Test; TestWithParam would add a second Test base.
class GazeFrameRules : public GazeSceneTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(GazeFrameRules, TellTargetsOnlyAboutSteadyGazes) {
    // At a quarter second a frame this fill would take 4000 frames, so no Clicked entry can get
    // into the compared log.
    scene.reticle->timeToComplete = 1000.f;  // no clicks here
    Play(GetParam().looks);
    EXPECT_THAT(log, ElementsAreArray(GetParam().calls));
}

// Compare the two ways back to A. In "AA..A" empty space keeps A as the last target, so frame 5
// counts as a steady gaze and hovers at once. In "AAWAA" the wall clears it, so frame 4 is a first
// sight and the hover waits for frame 5. In "AACBB" C lasts for frame 3 alone, so it gets neither
// a hover nor an end.
INSTANTIATE_TEST_SUITE_P(
    Gaze, GazeFrameRules,
    ::testing::Values(
        FrameCase{"a new target is hovered from its second frame, then every frame", "AAAA",
                  {"2:A.Hovering", "3:A.Hovering", "4:A.Hovering"}},
        FrameCase{"straight from one target to another ends the first at once and hovers the second next frame",
                  "AABB", {"2:A.Hovering", "3:A.EndHovering", "4:B.Hovering"}},
        FrameCase{"a target crossed for a single frame is told nothing", "AACBB",
                  {"2:A.Hovering", "3:A.EndHovering", "5:B.Hovering"}},
        FrameCase{"coming back from empty space hovers the last target on the first frame back", "AA..A",
                  {"2:A.Hovering", "3:A.EndHovering", "5:A.Hovering"}},
        FrameCase{"empty space keeps the last target even before it was hovered", "A.A", {"3:A.Hovering"}},
        FrameCase{"a surface that is no target ends the hover and is remembered as none", "AAWAA",
                  {"2:A.Hovering", "3:A.EndHovering", "5:A.Hovering"}}),
    test::CaseName{});

// ---- the dwell click ------------------------------------------------------------------------

struct DwellCase {
    // Hide switches the reticle off and Reset calls its Reset, once, in the frame given by
    // actFrame. Because this happens between the gaze ray and the tweens, a Reset in frame 5 still
    // comes ahead of the click due in that frame.
    enum class Act { None, Hide, Reset };
    std::string what;
    std::string looks;
    std::vector<std::string> clicks;
    Act act = Act::None;
    int actFrame = 0;  // acts after the gaze ray, before the tweens
    bool aTriggered = false;
};
using Act = DwellCase::Act;

class GazeDwell : public GazeSceneTest, public ::testing::WithParamInterface<DwellCase> {};

// Count four filling frames, beginning with the hover's own. In "AAA.AAAA" the gaze leaves in
// frame 4 and the remembered target is hovered again in frame 5, so frames 5 to 8 fill the ring
// and the click falls in 8. With a Reset in frame 5 of a steady gaze the fill starts over in frame
// 6 and clicks in 9.
TEST_P(GazeDwell, ClicksAfterAFullRingAndRemembersTheLastClick) {
    const DwellCase& c = GetParam();
    targets[0]->triggered = c.aTriggered;
    actions->onUpdate = [&](test::Scripted&) {
        // The action runs in each frame, so this comparison limits it to a single one.
        if (runtime.frame() != c.actFrame) return;
        if (c.act == Act::Hide) scene.reticle->ToggleOnOff(false);
        if (c.act == Act::Reset) scene.reticle->Reset();
    };
    Play(c.looks);
    EXPECT_THAT(Calls("Clicked"), ElementsAreArray(c.clicks));
    // Hiding affects the visual alone: the same case still expects its click in frame 5.
    EXPECT_EQ(scene.reticleShown(), c.act != Act::Hide);
    if (c.aTriggered) {
        // Eight frames of looking must give seven hovers, which shows that being triggered holds
        // back the fill and not the hover.
        EXPECT_EQ(Calls("Hovering").size(), c.looks.size() - 1) << "hovered on every frame but the first";
    }
}

// The ring starts on a target's second frame and fills in four frames: a hover from frame 2
// clicks in frame 5.
INSTANTIATE_TEST_SUITE_P(
    Gaze, GazeDwell,
    ::testing::Values(
        DwellCase{"one click after timeToComplete and none while the gaze stays", "AAAAAAAAAA", {"5:A.Clicked"}},
        DwellCase{"a triggered target is hovered but never filled", "AAAAAAAA", {}, Act::None, 0, true},
        DwellCase{"looking away before the ring is full starts it again from empty", "AAA.AAAA", {"8:A.Clicked"}},
        DwellCase{"the clicked target is not clicked again after looking away and back", "AAAAA.AAAAAA",
                  {"5:A.Clicked"}},
        DwellCase{"clicking another target makes the first clickable again", "AAAAABBBBBAAAAA",
                  {"5:A.Clicked", "10:B.Clicked", "15:A.Clicked"}},
        DwellCase{"hiding the reticle does not stop a running fill", "AAAAA", {"5:A.Clicked"}, Act::Hide, 3},
        DwellCase{"a reset while nothing is hovered lets the last clicked target be clicked again", "AAAAA.AAAA",
                  {"5:A.Clicked", "10:A.Clicked"}, Act::Reset, 6},
        DwellCase{"a reset in the frame the ring fills clicks nothing and leaves the target clickable", "AAAAAAAAA",
                  {"9:A.Clicked"}, Act::Reset, 5}),
    test::CaseName{});

TEST_F(GazeSceneTest, GazeRingFillsLinearlyAndEmptiesOnClickOrLookAway) {
    // Plays on from the current frame, so successive calls continue one gaze instead of starting a
    // new one.
    auto fillAfter = [&](const std::string& looks) {
        Play(looks);
        return scene.indicator->fillAmount();
    };
    EXPECT_FLOAT_EQ(fillAfter("A"), 0.f);
    EXPECT_FLOAT_EQ(fillAfter("A"), 0.25f);
    EXPECT_FLOAT_EQ(fillAfter("A"), 0.5f);
    // The handle is taken in mid-fill. If a later hover began a new tween, the handle would
    // change.
    const int tween = scene.reticle->controlTween();
    EXPECT_FLOAT_EQ(fillAfter("A"), 0.75f);
    EXPECT_EQ(scene.reticle->controlTween(), tween) << "a later hover must not restart the fill";
    EXPECT_TRUE(scene.reticle->isTweening());
    // The fourth quarter completes the ring and the click empties it within the same frame, so 1
    // is not seen from outside.
    EXPECT_FLOAT_EQ(fillAfter("A"), 0.f);  // clicked
    EXPECT_FALSE(scene.reticle->isTweening());
    EXPECT_TRUE(scene.reticle->previousGazeInteraction() == GazeTarget(targets[0]));

    // B is new in its first frame, then fills two quarters, giving 0.5 before the gaze leaves.
    Play("BBB");
    EXPECT_FLOAT_EQ(scene.indicator->fillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(fillAfter("."), 0.f);
    // With no fill running, ending a hover leaves the ring as it is.
    scene.indicator->SetFillAmount(0.6f);
    // Called directly on the reticle with no tween running. The odd value 0.6 would show an
    // unwanted reset to 0.
    scene.reticle->EndHovering(nullptr);
    EXPECT_FLOAT_EQ(scene.indicator->fillAmount(), 0.6f);
}

TEST_F(GazeSceneTest, GazeTargetsAreHeldByIdentityAndReadAsNoneOnceDestroyed) {
    // Two lookups on the same object must compare equal; an object without a target component and
    // a null object both read as none.
    EXPECT_TRUE(GazeTargetOf(targets[0]->gameObject()) == GazeTarget(targets[0]));
    EXPECT_FALSE(GazeTargetOf(targets[0]->gameObject()) == GazeTarget(targets[1]));
    EXPECT_FALSE(GazeTargetOf(wall));
    EXPECT_FALSE(GazeTargetOf(nullptr));

    Play("AAA");
    ASSERT_TRUE(scene.raycast->lastObject() == GazeTarget(targets[0]));
    // Destroyed in mid-hover, while the ray and the reticle both still refer to it. Both must read
    // as none straight away, with no frame in between.
    runtime.DestroyImmediate(targets[0]->gameObject());
    EXPECT_FALSE(scene.raycast->lastObject());
    EXPECT_FALSE(scene.reticle->gazeInteraction());
    EXPECT_TRUE(scene.raycast->lastObject() == GazeTarget());
    Play(".B");  // ending the hover of a destroyed target tells nobody
    // This is the first frame on B, so a hover has not begun yet.
    EXPECT_FALSE(scene.raycast->isHovering());
    EXPECT_THAT(Calls("EndHovering"), IsEmpty());
}

// ---- the scene's reticle --------------------------------------------------------------------

TEST(GazeReticleInstance, IsTheCachedActiveReticleUntilItGoes) {
    Runtime runtime;
    EXPECT_EQ(GazeReticle::instance(), nullptr);
    GazeReticle::ToggleInstance(false);  // no reticle: nothing to do, nothing breaks

    GameObject* asleep = runtime.CreateGameObject("Asleep");
    asleep->SetActive(false);
    GameObject* visual = runtime.CreateGameObject("Visual");
    visual->transform()->SetParent(asleep->transform());
    auto* first = asleep->AddComponent<GazeReticle>();
    first->reticle = visual;
    // The visual is still active at this point, so finding it inactive after activation proves
    // that waking the reticle hid it.
    first->isOn = false;
    EXPECT_EQ(GazeReticle::instance(), nullptr) << "an inactive reticle is not the scene's";

    auto* second = runtime.CreateGameObject("Awake")->AddComponent<GazeReticle>();
    EXPECT_EQ(GazeReticle::instance(), second);
    // Waking a second reticle does not replace the cached one; the lookup moves on to it after the
    // cached one has been destroyed.
    asleep->SetActive(true);
    EXPECT_FALSE(visual->activeSelf()) << "Awake shows the visual only when authored on";
    EXPECT_EQ(GazeReticle::instance(), second) << "the cached one stays while it lives";
    runtime.DestroyImmediate(second->gameObject());
    EXPECT_EQ(GazeReticle::instance(), first);

    GazeReticle::ToggleInstance(true);
    EXPECT_TRUE(first->isOn);
    EXPECT_TRUE(visual->activeSelf());
}

// ---- debug drawing --------------------------------------------------------------------------

TEST(GazeRaycastDebug, DrawsTheRayForThisFrameOnlyAndMovesTheSphere) {
    Runtime runtime;
    // The ray comes from a separate eye above the component's own object.
    GameObject* head = runtime.CreateGameObject("Head");
    GameObject* eye = runtime.CreateGameObject("Eye");
    eye->transform()->localPosition = {0.f, 1.f, 0.f};
    GameObject* sphere = runtime.CreateGameObject("DebugSphere");
    // Passing false keeps the sphere's local position, which from here on is relative to the eye.
    // Its local z is therefore the distance along the ray, whichever way the eye faces.
    sphere->transform()->SetParent(eye->transform(), false);
    auto* sphereRenderer = sphere->AddComponent<MeshRenderer>();
    GameObject* box = runtime.CreateGameObject("Box");
    box->transform()->localPosition = {0.f, 1.f, 10.f};
    box->AddComponent<BoxCollider>();

    auto* raycast = head->AddComponent<GazeRaycast>();
    raycast->cameraTransform = eye->transform();
    raycast->dist = 30.f;
    raycast->debug = true;
    raycast->debugSphere = sphere;

    struct Expect {
        Vector3 start, end;
        Color color;
        float sphereZ;
    };
    // The size is asserted because the lines after it index the first entry. A failed ASSERT
    // returns from this lambda alone, and the test carries on.
    auto check = [&](const Expect& e) {
        const auto& lines = DebugDraw::Get().lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(ApproxEqual(lines[0].start, e.start, kTolerance));
        EXPECT_TRUE(ApproxEqual(lines[0].end, e.end, kTolerance));
        EXPECT_EQ(lines[0].color, e.color);
        EXPECT_TRUE(ApproxEqual(sphere->transform()->localPosition, {0.f, 0.f, e.sphereZ}, kTolerance));
        EXPECT_EQ(sphereRenderer->material()->color, e.color);
    };

    runtime.Step(0.25);
    // The unit box centred at z 10 has its near face at 9.5, where the ray stops: green for a hit.
    check({{0, 1, 0}, {0, 1, 9.5f}, Color::green, 9.5f});
    const DebugLine* storage = DebugDraw::Get().lines().data();
    // Facing away there is nothing to hit, so the colour turns blue and the sphere sits at the
    // full dist of 30.
    eye->transform()->SetRotation(Quaternion::Euler({0.f, 180.f, 0.f}));
    runtime.Step(0.25);
    check({{0, 0, 0}, {0, 0, 30}, Color::blue, 30.f});
    // Together with the size of 1 this shows that the list is emptied and refilled for a new frame
    // without being reallocated.
    EXPECT_EQ(DebugDraw::Get().lines().data(), storage) << "the line list reuses its storage";

    // Nothing is drawn in this frame, so an empty list means that the previous frame's line has
    // expired.
    raycast->debug = false;
    runtime.Step(0.25);
    EXPECT_THAT(DebugDraw::Get().lines(), IsEmpty());
}

}  // namespace
}  // namespace lp
