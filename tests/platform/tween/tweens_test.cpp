// Timing and lifetime of tweens, driven through real frames.
#include "platform/tween/tweens.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/runtime.h"
#include "platform/engine/ui/image.h"
#include "support/scripted.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class TweensTest : public ::testing::Test {
protected:
    // Records one tween's steps and completion.
    struct Probe {
        std::vector<float> values;
        int64_t completedFrame = 0;
        int completions = 0;
    };

    Tween& Watch(Tween& tween, Probe& probe) {
        return tween.SetOnUpdate([&probe](float v) { probe.values.push_back(v); }).SetOnComplete([this, &probe] {
            probe.completedFrame = runtime.frame();
            ++probe.completions;
        });
    }
    void Frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) runtime.Step(dt);
    }

    Runtime runtime;
    Tweens& tweens = Tweens::Get();
};

// ---- timing ---------------------------------------------------------------------------------

TEST_F(TweensTest, CompletesInTheFrameItsTimeReachesTheDurationOnTheExactEndValue) {
    struct Case {
        float duration;
        double dt;
        Ease ease;
        float from, to;
        int frames;
    };
    const Case cases[] = {
        {0.1f, 0.02, Ease::Linear, 0.f, 1.f, 5},
        {0.5f, 1.0 / 60.0, Ease::OutBack, 0.1f, 0.7f, 30},
        {1.0f, 1.0 / 60.0, Ease::InOutElastic, -3.3f, 9.1f, 60},
        {0.3f, 0.1, Ease::InOutSine, 0.3f, 0.9f, 3},
        {0.25f, 0.1, Ease::OutExpo, 5.f, 0.2f, 3},  // overshoots the duration in its last frame
        {0.2f, 1.0 / 30.0, Ease::InBounce, 0.f, 1.f / 3.f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " s at " + std::to_string(c.dt));
        Runtime fresh;
        Tweens& t = Tweens::Get();
        std::vector<float> values;
        int64_t completed = 0;
        const int id = t.Value(nullptr, c.from, c.to, c.duration)
                           .SetEase(c.ease)
                           .SetOnUpdate([&values](float v) { values.push_back(v); })
                           .SetOnComplete([&] { completed = fresh.frame(); })
                           .id;
        for (int i = 0; i < c.frames - 1; ++i) fresh.Step(c.dt);
        EXPECT_EQ(completed, 0);
        EXPECT_TRUE(t.IsTweening(id));
        fresh.Step(c.dt);
        EXPECT_EQ(completed, c.frames);
        ASSERT_EQ(values.size(), static_cast<size_t>(c.frames));
        EXPECT_EQ(values.back(), c.to);
        EXPECT_FALSE(t.IsTweening(id));
        EXPECT_EQ(t.count(), 0u);
        fresh.Step(c.dt);
        EXPECT_EQ(values.size(), static_cast<size_t>(c.frames));  // no step after the last
    }
}

TEST_F(TweensTest, StepsFollowTheCurveOverTime) {
    Probe probe;
    Watch(tweens.Value(nullptr, 10.f, 20.f, 0.1f).SetEase(Ease::InQuad), probe);
    Frames(5);
    ASSERT_EQ(probe.values.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(probe.values[i], 10.f + 10.f * Evaluate(Ease::InQuad, 0.2f * static_cast<float>(i + 1)), 1e-4f);
}

TEST_F(TweensTest, ZeroOrNegativeDurationCompletesOnTheFirstStep) {
    for (float duration : {0.f, -1.f}) {
        SCOPED_TRACE(duration);
        Probe probe;
        Watch(tweens.Value(nullptr, 1.f, 4.f, duration).SetEase(Ease::InBack), probe);
        EXPECT_EQ(probe.completions, 0);
        const int64_t frame = runtime.frame() + 1;
        Frames(1);
        EXPECT_EQ(probe.completedFrame, frame);
        EXPECT_THAT(probe.values, ElementsAre(4.f));
    }
}

TEST_F(TweensTest, DelayWaitsThenRunsTheWholeDurationFromTheValueAtThatTime) {
    GameObject* page = runtime.CreateGameObject("Page");
    Probe probe;
    Watch(tweens.ScaleX(page, 3.f, 0.1f).SetDelay(0.1f), probe);
    Frames(2);
    page->transform()->localScale.x = 2.f;  // moved during the delay: the tween starts here
    Frames(2);
    EXPECT_TRUE(probe.values.empty());
    EXPECT_EQ(page->transform()->localScale.x, 2.f);
    Frames(1);  // the delay ends this frame
    ASSERT_EQ(probe.values.size(), 1u);
    EXPECT_FLOAT_EQ(probe.values[0], 2.f);
    Frames(4);
    EXPECT_EQ(probe.completions, 0);
    Frames(1);
    EXPECT_EQ(probe.completedFrame, 10);
    EXPECT_EQ(page->transform()->localScale.x, 3.f);
}

TEST_F(TweensTest, PingPongGoesThereAndBackThenCompletesAtTheStart) {
    Probe probe;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetLoopPingPong(2), probe);
    Frames(20);
    ASSERT_EQ(probe.values.size(), 20u);
    EXPECT_EQ(probe.values[4], 1.f);
    EXPECT_NEAR(probe.values[6], 0.6f, 1e-5f);  // on the way back
    EXPECT_EQ(probe.values[9], 0.f);
    EXPECT_EQ(probe.values[14], 1.f);
    EXPECT_EQ(probe.completions, 1);
    EXPECT_EQ(probe.completedFrame, 20);
    EXPECT_EQ(probe.values.back(), 0.f);
}

TEST_F(TweensTest, PingPongBackLegMirrorsTheCurve) {
    Probe probe;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetEase(Ease::InCubic).SetLoopPingPong(1), probe);
    Frames(10);
    ASSERT_EQ(probe.values.size(), 10u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(probe.values[i], probe.values[8 - i], 1e-5f) << i;
}

TEST_F(TweensTest, EndlessPingPongNeverCompletesAndZeroCountIsOneWay) {
    Probe endless, oneWay;
    const int id = Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetLoopPingPong(), endless).id;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetLoopPingPong(0), oneWay);
    Frames(200, 1.0 / 60.0);
    EXPECT_EQ(endless.completions, 0);
    EXPECT_TRUE(tweens.IsTweening(id));
    for (float v : endless.values) ASSERT_TRUE(v >= 0.f && v <= 1.f) << v;
    EXPECT_EQ(oneWay.completions, 1);
    EXPECT_EQ(oneWay.values.back(), 1.f);
}

// ---- ids ------------------------------------------------------------------------------------

TEST_F(TweensTest, IdsArePositiveIncreasingAndNeverReused) {
    int last = 0;
    for (int round = 0; round < 3; ++round) {
        const int a = tweens.Value(nullptr, 0.f, 1.f, 0.f).id;
        const int b = tweens.Value(nullptr, 0.f, 1.f, 1.f).id;
        EXPECT_GT(a, last);
        EXPECT_GT(b, a);
        last = b;
        tweens.Cancel(b);
        Frames(1);  // a completes, b was cancelled: both slots are reused
    }
    for (int none : {0, -1}) {
        EXPECT_FALSE(tweens.IsTweening(none));
        EXPECT_FALSE(tweens.Cancel(none));
        EXPECT_FALSE(tweens.SetTo(none, 1.f));
    }
}

TEST_F(TweensTest, OperationsOnZeroOrMinusOneTouchNoTween) {
    const int id = tweens.Value(nullptr, 0.f, 1.f, 1.f).id;
    tweens.Cancel(0);
    tweens.Cancel(-1);
    tweens.Cancel(id + 1000);
    EXPECT_TRUE(tweens.IsTweening(id));
    EXPECT_EQ(tweens.count(), 1u);
}

// ---- cancelling ---------------------------------------------------------------------------

TEST_F(TweensTest, CancelEndsWithoutCompletingAndStopsTheValue) {
    Probe probe;
    const int id = Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f), probe).id;
    Frames(2);
    EXPECT_TRUE(tweens.Cancel(id));
    EXPECT_FALSE(tweens.Cancel(id));
    Frames(10);
    EXPECT_EQ(probe.values.size(), 2u);
    EXPECT_EQ(probe.completions, 0);
    EXPECT_FALSE(tweens.IsTweening(id));
    EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweensTest, CancelByOwnerEndsOnlyThatObjectsTweens) {
    GameObject* a = runtime.CreateGameObject("A");
    GameObject* b = runtime.CreateGameObject("B");
    auto* image = a->AddComponent<Image>();
    tweens.Scale(a, Vector3{2, 2, 2}, 1.f);
    tweens.Move(a, Vector3{1, 0, 0}, 1.f);
    tweens.Alpha(image, 0.f, 1.f);
    const int onB = tweens.Scale(b, Vector3{2, 2, 2}, 1.f).id;
    const int unowned = tweens.Value(nullptr, 0.f, 1.f, 1.f).id;
    Frames(1);
    EXPECT_TRUE(tweens.IsTweening(a));
    EXPECT_EQ(tweens.Cancel(a), 3);
    EXPECT_FALSE(tweens.IsTweening(a));
    EXPECT_TRUE(tweens.IsTweening(b));
    EXPECT_TRUE(tweens.IsTweening(onB));
    EXPECT_TRUE(tweens.IsTweening(unowned));
    EXPECT_EQ(tweens.count(), 2u);
    const Vector3 held = a->transform()->localScale;
    Frames(3);
    EXPECT_EQ(a->transform()->localScale, held);
    EXPECT_EQ(tweens.Cancel(static_cast<GameObject*>(nullptr)), 0);
}

TEST_F(TweensTest, CancelAllEndsEveryTween) {
    Probe first, second;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f), first);
    Frames(1);
    Watch(tweens.Value(runtime.CreateGameObject("A"), 0.f, 1.f, 0.1f), second);
    tweens.CancelAll();
    EXPECT_EQ(tweens.count(), 0u);
    Frames(10);
    EXPECT_EQ(first.values.size(), 1u);
    EXPECT_TRUE(second.values.empty());
    EXPECT_EQ(first.completions + second.completions, 0);
}

// Three long tweens a, b, c (b and c on the same object); b acts from its step in frame 2.
TEST_F(TweensTest, CancellingFromAStepIsSafe) {
    struct Case {
        const char* name;
        std::function<void(Tweens&, const int (&ids)[3], GameObject* shared)> act;
        bool aliveAfter[3];
        size_t cStepsInFrame2;  // c steps after b in the walk
    };
    const Case cases[] = {
        {"itself", [](Tweens& t, const int (&ids)[3], GameObject*) { t.Cancel(ids[1]); }, {true, false, true}, 2},
        {"a later one", [](Tweens& t, const int (&ids)[3], GameObject*) { t.Cancel(ids[2]); }, {true, true, false}, 1},
        {"an earlier one", [](Tweens& t, const int (&ids)[3], GameObject*) { t.Cancel(ids[0]); }, {false, true, true}, 2},
        {"all", [](Tweens& t, const int (&)[3], GameObject*) { t.CancelAll(); }, {false, false, false}, 1},
        {"its own owner", [](Tweens& t, const int (&)[3], GameObject* shared) { t.Cancel(shared); }, {true, false, false}, 1},
        {"its own owner, destroyed", [](Tweens&, const int (&)[3], GameObject* shared) {
             Runtime::Current().DestroyImmediate(shared);
         }, {true, false, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime fresh;
        Tweens& t = Tweens::Get();
        GameObject* shared = fresh.CreateGameObject("Shared");
        std::vector<float> steps[3];
        int completions = 0;
        int ids[3];
        ids[0] = t.Value(nullptr, 0.f, 1.f, 0.2f).SetOnUpdate([&](float v) { steps[0].push_back(v); }).id;
        ids[1] = t.Value(shared, 0.f, 1.f, 0.2f)
                     .SetOnUpdate([&](float v) {
                         steps[1].push_back(v);
                         if (steps[1].size() == 2) c.act(t, ids, shared);
                     })
                     .id;
        ids[2] = t.Scale(shared, Vector3{3, 3, 3}, 0.2f).SetOnUpdate([&](Vector3 v) { steps[2].push_back(v.x); }).id;
        for (int id : ids) t.Value(nullptr, 0.f, 0.f, 0.f);  // short ones in between, ended each frame
        (void)ids;
        for (int i = 0; i < 3; ++i) t.SetTo(ids[i], 1.f);  // harmless: only the floats take it
        for (int i = 0; i < 3; ++i) {}
        (void)completions;
        fresh.Step(0.02);
        fresh.Step(0.02);
        EXPECT_EQ(steps[2].size(), c.cStepsInFrame2);
        size_t alive = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t.IsTweening(ids[i]), c.aliveAfter[i]) << "tween " << i;
            alive += c.aliveAfter[i];
        }
        EXPECT_EQ(t.count(), alive);
        for (int i = 0; i < 20; ++i) fresh.Step(0.02);
        EXPECT_EQ(t.count(), 0u);
        for (int i = 0; i < 3; ++i)
            if (c.aliveAfter[i]) EXPECT_EQ(steps[i].size(), 10u) << "tween " << i << " ran to its end";
    }
}
