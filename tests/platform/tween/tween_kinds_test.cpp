// What each kind of tween writes: end poses, start values and the in-between shape.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/image.h"
#include "platform/tween/tweens.h"

namespace lp {
namespace {

// Members are built in declaration order, so the Runtime exists by the time Tweens::Get() is
// called. A test that makes its own Runtime calls Get() again and leaves this reference alone.
class TweenKindsTest : public ::testing::Test {
protected:
    // With the default step a tween of 0.1 s takes five frames, each moving its time on by 0.2 of
    // the duration.
    void Frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) runtime.Step(dt);
    }
    Runtime runtime;
    Tweens& tweens = Tweens::Get();
};

TEST_F(TweenKindsTest, TransformTweensEndExactlyOnTheirTarget) {
    // A row starts one kind of tween on a prepared object and checks the pose it leaves behind.
    struct Case {
        const char* name;
        std::function<void(Tweens&, GameObject*)> start;
        std::function<void(const Transform&)> check;
    };
    const Case cases[] = {
        {"scale", [](Tweens& t, GameObject* o) { t.Scale(o, Vector3{0.3f, 1.7f, 2.1f}, 0.5f).SetEase(Ease::OutBack); },
         [](const Transform& tr) { EXPECT_EQ(tr.localScale, (Vector3{0.3f, 1.7f, 2.1f})); }},
        {"scale from", [](Tweens& t, GameObject* o) { t.Scale(o, Vector3{5, 5, 5}, Vector3{0.1f, 0.2f, 0.3f}, 0.5f); },
         [](const Transform& tr) { EXPECT_EQ(tr.localScale, (Vector3{0.1f, 0.2f, 0.3f})); }},
        {"scale x", [](Tweens& t, GameObject* o) { t.ScaleX(o, 0.7f, 0.5f).SetEase(Ease::InOutElastic); },
         [](const Transform& tr) { EXPECT_EQ(tr.localScale, (Vector3{0.7f, 2.f, 3.f})); }},
        {"scale y", [](Tweens& t, GameObject* o) { t.ScaleY(o, 0.f, 0.7f, 0.5f); },
         [](const Transform& tr) { EXPECT_EQ(tr.localScale, (Vector3{1.f, 0.7f, 3.f})); }},
        {"scale z", [](Tweens& t, GameObject* o) { t.ScaleZ(o, 9.f, 0.5f); },
         [](const Transform& tr) { EXPECT_EQ(tr.localScale, (Vector3{1.f, 2.f, 9.f})); }},
        {"local move", [](Tweens& t, GameObject* o) { t.MoveLocal(o, Vector3{0.1f, -0.2f, 0.7f}, 0.5f); },
         [](const Transform& tr) { EXPECT_EQ(tr.localPosition, (Vector3{0.1f, -0.2f, 0.7f})); }},
        {"world move", [](Tweens& t, GameObject* o) { t.Move(o, Vector3{4, 5, 6}, 0.5f).SetEase(Ease::InBounce); },
         [](const Transform& tr) { EXPECT_TRUE(ApproxEqual(tr.position(), Vector3{4, 5, 6}, 1e-5f)) << tr.position(); }},
        {"local rotation", [](Tweens& t, GameObject* o) { t.RotateLocal(o, Vector3{30, 200, 45}, 0.5f); },
         [](const Transform& tr) { EXPECT_EQ(tr.localRotation, Quaternion::Euler(30, 200, 45)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own Runtime, so no tween or object carries over from the row before.
        Runtime fresh;
        Tweens& t = Tweens::Get();
        GameObject* parent = fresh.CreateGameObject("Parent");
        // The parent is moved, turned and scaled, so a world move has to be converted through all
        // three to land on its target. The local kinds must come out as given, whatever the parent
        // does.
        parent->transform()->localPosition = Vector3{10, 0, 0};
        parent->transform()->localRotation = Quaternion::Euler(0, 90, 0);
        parent->transform()->localScale = Vector3{2, 2, 2};
        GameObject* object = fresh.CreateGameObject("Object");
        object->transform()->SetParent(parent->transform(), false);
        // Three different scales show that a single-axis tween leaves the other two axes alone:
        // "scale x" must end at (0.7, 2, 3).
        object->transform()->localScale = Vector3{1, 2, 3};
        object->transform()->localPosition = Vector3{1, 1, 1};
        c.start(t, object);
        // 30 frames of 1/60 s are exactly the 0.5 s that each row lasts, with no spare frame to
        // hide a late finish.
        for (int i = 0; i < 30; ++i) fresh.Step(1.0 / 60.0);
        EXPECT_EQ(t.count(), 0u);
        c.check(*object->transform());
    }
}

TEST_F(TweenKindsTest, WorldMoveStartsFromTheWorldPositionUnderAParent) {
    GameObject* parent = runtime.CreateGameObject("Parent");
    parent->transform()->localPosition = Vector3{10, 0, 0};
    parent->transform()->localScale = Vector3{2, 2, 2};
    GameObject* object = runtime.CreateGameObject("Object");
    object->transform()->SetParent(parent->transform(), false);
    object->transform()->localPosition = Vector3{1, 0, 0};  // world (12, 0, 0)
    std::vector<Vector3> steps;
    tweens.Move(object, Vector3{0, 0, 0}, 0.1f).SetOnUpdate([&steps](Vector3 v) { steps.push_back(v); });
    // Five frames cover the whole 0.1 s. The second step is at 0.4 of the way from x = 12 to 0,
    // which is 12 * 0.6 = 7.2 in world space.
    Frames(5);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_TRUE(ApproxEqual(steps[1], Vector3{7.2f, 0, 0}, 1e-5f)) << steps[1];
    // World 0 under a parent at 10 with scale 2 is (0 - 10) / 2 = -5 locally.
    EXPECT_TRUE(ApproxEqual(object->transform()->localPosition, Vector3{-5, 0, 0}, 1e-5f));
}

// Each Euler angle eases on its own, as an authored "rotate to local angles" does: not a slerp.
TEST_F(TweenKindsTest, RotateLocalInterpolatesEulerAnglesComponentwise) {
    // No start angles are passed to RotateLocal here, so they have to come from the page's current
    // rotation.
    GameObject* page = runtime.CreateGameObject("Page");
    page->transform()->localRotation = Quaternion::Euler(10, 20, 0);
    tweens.RotateLocal(page, Vector3{30, 200, 45}, 0.1f);
    Frames(2);  // t = 0.4
    // At 0.4 the angles are (18, 92, 18): 10 + 8, 20 + 72 and 0 + 18.
    const Quaternion expected = Quaternion::Euler(10 + 20 * 0.4f, 20 + 180 * 0.4f, 45 * 0.4f);
    EXPECT_TRUE(ApproxSameRotation(page->transform()->localRotation, expected, 1e-5f));
    // A slerp has the same two ends but takes another path between them. The coarse 1e-2 makes
    // sure that the two midpoints really differ, so the check above cannot pass for a slerp by
    // accident.
    const Quaternion slerped = Quaternion::Slerp(Quaternion::Euler(10, 20, 0), Quaternion::Euler(30, 200, 45), 0.4f);
    EXPECT_FALSE(ApproxSameRotation(page->transform()->localRotation, slerped, 1e-2f));
}

TEST_F(TweenKindsTest, RotateLocalFromGivenAnglesPassesThroughThem) {
    GameObject* page = runtime.CreateGameObject("Page");
    std::vector<Vector3> steps;
    // -90 and 270 degrees are the same orientation, so interpolating rotations would not move at
    // all. Easing the angle makes a full turn: -90 + 360 * 0.4 = 54 at the second step.
    tweens.RotateLocal(page, Vector3{0, -90, 0}, Vector3{0, 270, 0}, 0.1f)
        .SetOnUpdate([&steps](Vector3 v) { steps.push_back(v); });
    Frames(5);
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_TRUE(ApproxEqual(steps[1], Vector3{0, 54, 0}, 1e-3f)) << steps[1];  // the long way round
    // The callback gets the angles as given; 270 must not come back wrapped to -90.
    EXPECT_EQ(steps.back(), (Vector3{0, 270, 0}));
}

TEST_F(TweenKindsTest, RotateAroundTurnsExactlyTheTotalAboutTheObjectsOwnPosition) {
    struct Case {
        float degrees;
        Ease ease;
        float duration;
    };
    // The cases cover a plain turn, more than a full turn with a curve that overshoots, a negative
    // turn with one that swings past both ends, and a duration of zero. In each the turns of all
    // steps have to add up to the total, with nothing lost or left over.
    for (const Case c : {Case{90.f, Ease::Linear, 0.5f}, Case{370.f, Ease::OutBack, 0.5f},
                         Case{-135.f, Ease::InOutElastic, 0.3f}, Case{45.f, Ease::Linear, 0.f}}) {
        SCOPED_TRACE(c.degrees);
        Runtime fresh;
        Tweens& t = Tweens::Get();
        GameObject* page = fresh.CreateGameObject("Page");
        const Quaternion start = Quaternion::Euler(10, 20, 30);
        page->transform()->localPosition = Vector3{1, 2, 3};
        page->transform()->localRotation = start;
        const Vector3 axis = Vector3{1, 1, 0}.normalized();
        float turned = 0.f;
        t.RotateAround(page, axis, c.degrees, c.duration).SetEase(c.ease).SetOnUpdate([&turned](float v) { turned = v; });
        // 40 frames are about 0.67 s, longer than the longest case, so each tween is over before
        // the checks.
        for (int i = 0; i < 40; ++i) fresh.Step(1.0 / 60.0);
        EXPECT_EQ(t.count(), 0u);
        // The callback value is the angle turned so far, not the turn of one step, so its last
        // value is the full total.
        EXPECT_EQ(turned, c.degrees);
        // The turn multiplies from the left, which applies it about the world axis after the start
        // rotation. Swapping the factors would turn about the page's own tilted axis.
        EXPECT_TRUE(ApproxSameRotation(page->transform()->rotation(), Quaternion::AngleAxis(c.degrees, axis) * start, 1e-4f))
            << page->transform()->rotation();
        EXPECT_TRUE(ApproxEqual(page->transform()->position(), Vector3{1, 2, 3}, 1e-5f));
    }
}

TEST_F(TweenKindsTest, RotateAroundPingPongComesBackToTheStart) {
    GameObject* page = runtime.CreateGameObject("Page");
    const Quaternion start = Quaternion::Euler(0, 30, 0);
    page->transform()->localRotation = start;
    // One leg is 0.1 s or five frames, and a count of 2 means two round trips, so 20 frames in
    // all.
    tweens.RotateAround(page, Vector3::forward, 60.f, 0.1f).SetLoopPingPong(2);
    Frames(10);  // half way: at the start after one round trip
    EXPECT_TRUE(ApproxSameRotation(page->transform()->rotation(), start, 1e-5f));
    // Frame 15 is the end of the second trip out, where the full 60 degrees must show again
    // without drift from the first trip.
    Frames(5);
    EXPECT_TRUE(ApproxSameRotation(page->transform()->rotation(), Quaternion::AngleAxis(60.f, Vector3::forward) * start, 1e-5f));
    Frames(5);
    EXPECT_EQ(tweens.count(), 0u);
    EXPECT_TRUE(ApproxSameRotation(page->transform()->rotation(), start, 1e-5f));
}

TEST_F(TweenKindsTest, AlphaTweensWriteOnlyTheAlphaOfImagesAndSprites) {
    GameObject* object = runtime.CreateGameObject("Panel");
    auto* image = object->AddComponent<Image>();
    image->color = Color{0.2f, 0.4f, 0.6f, 0.8f};
    auto* sprite = runtime.CreateGameObject("Sprite")->AddComponent<SpriteRenderer>();
    sprite->color = Color{0.9f, 0.8f, 0.7f, 1.f};
    std::vector<float> imageSteps;
    // Without a start value the tween begins at the image's current alpha; the sprite's call below
    // passes its start, 0.5, and so ignores the current 1.
    tweens.Alpha(image, 0.f, 0.1f).SetOnUpdate([&imageSteps](float a) { imageSteps.push_back(a); });
    tweens.Alpha(sprite, 0.5f, 0.3f, 0.1f).SetEase(Ease::InQuad);
    Frames(1);
    ASSERT_EQ(imageSteps.size(), 1u);
    EXPECT_NEAR(imageSteps[0], 0.64f, 1e-5f);  // from its current 0.8
    // InQuad at 0.2 is 0.04, so the alpha has gone 0.04 of the way from 0.5 to 0.3, to 0.492.
    EXPECT_NEAR(sprite->color.a, 0.5f - 0.2f * 0.04f, 1e-5f);
    Frames(4);
    // Red, green and blue are compared exactly: they must be left as they were, not written back
    // after some arithmetic.
    EXPECT_EQ(image->color, (Color{0.2f, 0.4f, 0.6f, 0.f}));
    EXPECT_EQ(sprite->color, (Color{0.9f, 0.8f, 0.7f, 0.3f}));
}

TEST_F(TweenKindsTest, ColorValueHandsEachStepsColorToTheCallback) {
    std::vector<Color> steps;
    const Color from{0.f, 0.5f, 1.f, 1.f}, to{1.f, 0.25f, 0.f, 0.1f};
    tweens.Value(nullptr, from, to, 0.1f).SetOnUpdate([&steps](const Color& c) { steps.push_back(c); });
    Frames(5);
    ASSERT_EQ(steps.size(), 5u);
    // At 0.4 of the way each channel has moved by itself, alpha included: (0.4, 0.4, 0.6, 0.64).
    EXPECT_TRUE(ApproxEqual(steps[1], Color::LerpUnclamped(from, to, 0.4f), 1e-5f)) << steps[1];
    EXPECT_EQ(steps.back(), to);
}

}  // namespace
}  // namespace lp
