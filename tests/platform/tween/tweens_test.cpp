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

// Runs tweens on a real Runtime and records what they report. The Runtime is declared before the
// Tweens reference because members are built in that order, and Get() is called while the fixture
// is being built. Frames drives time by hand, so frame numbers and step counts are exact and the
// tests compare them directly.
class TweensTest : public ::testing::Test {
protected:
    // Records one tween's steps and completion.
    struct Probe {
        std::vector<float> values;
        // Stays 0 until completion. The first Step runs as frame 1, so 0 cannot be mistaken for a
        // real frame.
        int64_t completedFrame = 0;
        int completions = 0;
    };

    // Both callbacks hold the probe by reference, so it must outlive every step the tween still
    // takes. The tween is returned so that callers can read its id or go on configuring it. The
    // update callback takes a float and therefore suits tweens whose value is a float.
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
    // The frame count is the duration divided by the step, rounded up: 0.5 s at 1/60 gives 30, and
    // 0.25 s at 0.1 gives 3. The exact ratios are the hard ones. 0.1f widened to double is
    // slightly more than 0.1, so comparing five summed steps of 0.02 with it directly would ask
    // for a sixth frame.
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
        // The id is copied out at once because the reference returned by Value is reused by the
        // next tween started.
        const int id = t.Value(nullptr, c.from, c.to, c.duration)
                           .SetEase(c.ease)
                           .SetOnUpdate([&values](float v) { values.push_back(v); })
                           .SetOnComplete([&] { completed = fresh.frame(); })
                           .id;
        // Stop one frame short, to show that the tween does not complete early.
        for (int i = 0; i < c.frames - 1; ++i) fresh.Step(c.dt);
        EXPECT_EQ(completed, 0);
        EXPECT_TRUE(t.IsTweening(id));
        fresh.Step(c.dt);
        EXPECT_EQ(completed, c.frames);
        ASSERT_EQ(values.size(), static_cast<size_t>(c.frames));
        // Exact equality, although the curve and the sum from + (to - from) * t both round, and
        // the fifth case runs past its duration.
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
    // Step i falls at 0.2 * (i + 1) of the duration, so the second value is 10 + 10 * 0.16 = 11.6.
    // The loop leaves out the fifth step, which is the end value.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(probe.values[i], 10.f + 10.f * Evaluate(Ease::InQuad, 0.2f * static_cast<float>(i + 1)), 1e-4f);
}

TEST_F(TweensTest, ZeroOrNegativeDurationCompletesOnTheFirstStep) {
    for (float duration : {0.f, -1.f}) {
        SCOPED_TRACE(duration);
        Probe probe;
        Watch(tweens.Value(nullptr, 1.f, 4.f, duration).SetEase(Ease::InBack), probe);
        // Even with no time to run, the tween must not complete inside the call that starts it:
        // the callbacks are attached after that call returns.
        EXPECT_EQ(probe.completions, 0);
        // The Runtime is shared by both rounds, so the expected frame is counted from the current
        // one.
        const int64_t frame = runtime.frame() + 1;
        Frames(1);
        EXPECT_EQ(probe.completedFrame, frame);
        // One step, straight to the end value; the start value 1 is not reported first.
        EXPECT_THAT(probe.values, ElementsAre(4.f));
    }
}

TEST_F(TweensTest, DelayWaitsThenRunsTheWholeDurationFromTheValueAtThatTime) {
    GameObject* page = runtime.CreateGameObject("Page");
    Probe probe;
    // The delay and the duration take five frames each. The delay is not taken out of the
    // duration, so completion falls in frame 10.
    Watch(tweens.ScaleX(page, 3.f, 0.1f).SetDelay(0.1f), probe);
    Frames(2);
    page->transform()->localScale.x = 2.f;  // moved during the delay: the tween starts here
    Frames(2);
    EXPECT_TRUE(probe.values.empty());
    EXPECT_EQ(page->transform()->localScale.x, 2.f);
    Frames(1);  // the delay ends this frame
    ASSERT_EQ(probe.values.size(), 1u);
    // The frame that ends the delay already makes a step, at time zero of the curve, so it reports
    // the start value 2 and not the 1 that the scale had when the tween was created.
    EXPECT_FLOAT_EQ(probe.values[0], 2.f);
    Frames(4);
    EXPECT_EQ(probe.completions, 0);
    Frames(1);
    EXPECT_EQ(probe.completedFrame, 10);
    EXPECT_EQ(page->transform()->localScale.x, 3.f);
}

TEST_F(TweensTest, PingPongGoesThereAndBackThenCompletesAtTheStart) {
    Probe probe;
    // A count of 2 is two trips there and back. With five frames a leg the turning points are
    // frames 5, 10, 15 and 20, which are indices 4, 9, 14 and 19.
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetLoopPingPong(2), probe);
    Frames(20);
    ASSERT_EQ(probe.values.size(), 20u);
    EXPECT_EQ(probe.values[4], 1.f);
    // Frame 7 is 0.4 into the second leg, so the value has come down from 1 to 0.6.
    EXPECT_NEAR(probe.values[6], 0.6f, 1e-5f);  // on the way back
    EXPECT_EQ(probe.values[9], 0.f);
    EXPECT_EQ(probe.values[14], 1.f);
    // The passes through the ends on the way do not count as completions; the callback runs once,
    // after the last leg.
    EXPECT_EQ(probe.completions, 1);
    EXPECT_EQ(probe.completedFrame, 20);
    EXPECT_EQ(probe.values.back(), 0.f);
}

TEST_F(TweensTest, PingPongBackLegMirrorsTheCurve) {
    Probe probe;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetEase(Ease::InCubic).SetLoopPingPong(1), probe);
    Frames(10);
    ASSERT_EQ(probe.values.size(), 10u);
    // The turn is at index 4, so indices i and 8 - i are equally far from it. Both the first and
    // the ninth value are 0.2^3 = 0.008. Easing the way back as a new InCubic from 1 to 0 would
    // give 0.992 right after the turn, where 0.8^3 = 0.512 is expected.
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(probe.values[i], probe.values[8 - i], 1e-5f) << i;
}

TEST_F(TweensTest, EndlessPingPongNeverCompletesAndZeroCountIsOneWay) {
    Probe endless, oneWay;
    // Called without a count the ping-pong has no end, while a count of 0 below gives an ordinary
    // one-way tween.
    const int id = Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetLoopPingPong(), endless).id;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetLoopPingPong(0), oneWay);
    // A leg is six frames here, so 200 frames make over 33 legs, enough for an error at the
    // turning points to build up and leave the range checked below.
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
        // A duration of zero makes this tween complete in the coming frame, while the next one is
        // cancelled, so both ways of freeing a slot are tried in each round.
        const int a = tweens.Value(nullptr, 0.f, 1.f, 0.f).id;
        const int b = tweens.Value(nullptr, 0.f, 1.f, 1.f).id;
        // Ids must go on rising across rounds. If one came back with its slot, an id kept from an
        // ended tween would address a new one.
        EXPECT_GT(a, last);
        EXPECT_GT(b, a);
        last = b;
        tweens.Cancel(b);
        Frames(1);  // a completes, b was cancelled: both slots are reused
    }
    // Code may keep 0 or -1 as "no tween" and pass it on without a check: each call must simply
    // answer false.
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
    // An id that has not been handed out is ignored like 0 and -1.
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
    // The first call ended the tween, so the second finds nothing and says so.
    EXPECT_FALSE(tweens.Cancel(id));
    Frames(10);
    // Ten more frames would have been plenty to finish, so two steps and no completion show that
    // the cancel held.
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
    // This tween is given an Image and no object, yet it counts as belonging to the image's
    // object, which makes three tweens for A.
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
    // The scale stays where the last step left it; cancelling neither jumps to the end nor goes
    // back to the start.
    const Vector3 held = a->transform()->localScale;
    Frames(3);
    EXPECT_EQ(a->transform()->localScale, held);
    // A null owner matches no tween, so the one started with nullptr is not swept up by this call.
    // The cast picks the overload that takes an object.
    EXPECT_EQ(tweens.Cancel(static_cast<GameObject*>(nullptr)), 0);
}

TEST_F(TweensTest, CancelAllEndsEveryTween) {
    Probe first, second;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f), first);
    Frames(1);
    // This tween has not stepped yet when everything is cancelled, while the first has made one
    // step. Both must go.
    Watch(tweens.Value(runtime.CreateGameObject("A"), 0.f, 1.f, 0.1f), second);
    tweens.CancelAll();
    EXPECT_EQ(tweens.count(), 0u);
    Frames(10);
    EXPECT_EQ(first.values.size(), 1u);
    EXPECT_TRUE(second.values.empty());
    EXPECT_EQ(first.completions + second.completions, 0);
}

// Three long tweens a, b, c (b and c on the same object); b acts from its second step.
TEST_F(TweensTest, CancellingOrDestroyingFromAStepIsSafe) {
    using Act = std::function<void(Tweens&, const int (&ids)[3], GameObject* shared)>;
    // One thing for b to do in the middle of a frame's walk over the tweens, and what must be left
    // of a, b and c afterwards. Both survives and the step arrays are indexed in that order.
    struct Case {
        const char* name;
        Act act;
        bool survives[3];
        // b acts in frame 2. If that ends c, c has only its step from frame 1; if not, c still
        // gets its turn in the same frame and has 2.
        size_t cStepsByFrame2;  // c steps after b in the walk
    };
    const Case cases[] = {
        {"itself", [](Tweens& t, const int (&ids)[3], GameObject*) { t.Cancel(ids[1]); }, {true, false, true}, 2},
        {"a later one", [](Tweens& t, const int (&ids)[3], GameObject*) { t.Cancel(ids[2]); }, {true, true, false}, 1},
        {"an earlier one", [](Tweens& t, const int (&ids)[3], GameObject*) { t.Cancel(ids[0]); }, {false, true, true}, 2},
        {"all", [](Tweens& t, const int (&)[3], GameObject*) { t.CancelAll(); }, {false, false, false}, 1},
        {"its own owner", [](Tweens& t, const int (&)[3], GameObject* shared) { t.Cancel(shared); },
         {true, false, false}, 1},
        {"destroy its own owner",
         [](Tweens&, const int (&)[3], GameObject* shared) { Runtime::Current().DestroyImmediate(shared); },
         {true, false, false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime fresh;
        Tweens& t = Tweens::Get();
        GameObject* shared = fresh.CreateGameObject("Shared");
        std::vector<float> steps[3];
        int completions[3] = {};
        int ids[3];
        ids[0] = t.Value(nullptr, 0.f, 1.f, 0.2f)
                     .SetOnUpdate([&steps](float v) { steps[0].push_back(v); })
                     .SetOnComplete([&completions] { ++completions[0]; })
                     .id;
        // The callback holds ids by reference because ids[2] is not filled in yet. All three are
        // set before the first Step, which is the earliest the callback can run.
        ids[1] = t.Value(shared, 0.f, 1.f, 0.2f)
                     .SetOnUpdate([&steps, &c, &t, &ids, shared](float v) {
                         steps[1].push_back(v);
                         // Act once only, in the second step; if b survives it goes on stepping
                         // without acting again.
                         if (steps[1].size() == 2) c.act(t, ids, shared);
                     })
                     .SetOnComplete([&completions] { ++completions[1]; })
                     .id;
        ids[2] = t.Scale(shared, Vector3{3, 3, 3}, 0.2f)
                     .SetOnUpdate([&steps](Vector3 v) { steps[2].push_back(v.x); })
                     .SetOnComplete([&completions] { ++completions[2]; })
                     .id;
        fresh.Step(0.02);
        fresh.Step(0.02);
        // Ending an entry during the walk must not make the walk skip the next one: with b or a
        // cancelled, c still has its second step.
        EXPECT_EQ(steps[2].size(), c.cStepsByFrame2);
        size_t survivors = 0;
        for (int i = 0; i < 3; ++i) {
            // Asked before another frame runs, so an ended tween must already count as gone even
            // if its entry is still in the list.
            EXPECT_EQ(t.IsTweening(ids[i]), c.survives[i]) << "tween " << i;
            survivors += c.survives[i];
        }
        fresh.Step(0.02);  // a tween whose object went during its own step ends at its next one
        EXPECT_EQ(t.count(), survivors);
        for (int i = 0; i < 20; ++i) fresh.Step(0.02);
        EXPECT_EQ(t.count(), 0u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(completions[i], c.survives[i] ? 1 : 0) << "tween " << i;
            if (c.survives[i]) {
                // 0.2 s at 0.02 is ten steps. A survivor that was skipped, or stepped twice when
                // the list changed, would not have ten.
                EXPECT_EQ(steps[i].size(), 10u) << "tween " << i;
            }
        }
    }
}

// Covers a completion callback that ends other tweens: one that is over, one that is running and
// one whose turn comes later in the same frame.
TEST_F(TweensTest, CancellingFromACompletionIsSafe) {
    int ids[4];
    std::vector<std::string> events;
    // a completes in frame 1 and cancels itself (already over), c (running) and d (not yet walked).
    ids[0] = tweens.Value(nullptr, 0.f, 1.f, 0.f)
                 .SetOnComplete([&] {
                     events.push_back("a done");
                     // A tween counts as over before its completion callback runs, so cancelling
                     // it from there finds nothing.
                     EXPECT_FALSE(tweens.IsTweening(ids[0]));
                     EXPECT_FALSE(tweens.Cancel(ids[0]));
                     EXPECT_TRUE(tweens.Cancel(ids[2]));
                     // d would complete in this very frame, but it comes after a in the walk and
                     // must be dropped before its turn.
                     EXPECT_TRUE(tweens.Cancel(ids[3]));
                 })
                 .id;
    ids[1] = tweens.Value(nullptr, 0.f, 1.f, 0.04f).SetOnComplete([&] { events.push_back("b done"); }).id;
    ids[2] = tweens.Value(nullptr, 0.f, 1.f, 0.04f).SetOnComplete([&] { events.push_back("c done"); }).id;
    ids[3] = tweens.Value(nullptr, 0.f, 1.f, 0.f).SetOnComplete([&] { events.push_back("d done"); }).id;
    Frames(3);
    // b was not cancelled and completes in frame 2, which shows that the rest of the list is still
    // walked properly.
    EXPECT_THAT(events, ElementsAre("a done", "b done"));
    // CancelAll from a completion takes the ones started earlier in that same callback too.
    events.clear();
    tweens.Value(nullptr, 0.f, 1.f, 0.f).SetOnComplete([&] {
        tweens.Value(nullptr, 0.f, 1.f, 0.f).SetOnComplete([&] { events.push_back("never"); });
        tweens.CancelAll();
        events.push_back("cancelled all");
    });
    // At 1 s this tween could not finish within three frames anyway, so it is the count of 0 below
    // that shows it was cancelled.
    tweens.Value(nullptr, 0.f, 1.f, 1.f).SetOnComplete([&] { events.push_back("never either"); });
    Frames(3);
    EXPECT_THAT(events, ElementsAre("cancelled all"));
    EXPECT_EQ(tweens.count(), 0u);
}

// ---- when a new tween first steps -----------------------------------------------------------

TEST_F(TweensTest, ATweenStartedInACompletionFirstStepsNextFrame) {
    Probe second;
    int secondId = 0;
    // Completes in frame 1, so the follow-up is started while the tweens are being walked.
    tweens.Value(nullptr, 0.f, 1.f, 0.02f).SetOnComplete([&] {
        secondId = Watch(tweens.Value(nullptr, 0.f, 1.f, 0.04f), second).id;
    });
    Frames(1);
    EXPECT_TRUE(second.values.empty());
    EXPECT_TRUE(tweens.IsTweening(secondId));
    // Only the follow-up is left: the finished tween is no longer counted after its frame.
    EXPECT_EQ(tweens.count(), 1u);
    Frames(1);
    ASSERT_EQ(second.values.size(), 1u);
    // One step of 0.02 s out of 0.04 s. A value of 1 here would mean that the frame in which it
    // was started had been counted as well.
    EXPECT_NEAR(second.values[0], 0.5f, 1e-5f);
    Frames(1);
    EXPECT_EQ(second.completedFrame, 3);
}

TEST_F(TweensTest, ChainedZeroDurationTweensTakeOneFrameEach) {
    std::vector<int64_t> frames;
    // next is held by reference in each callback, so it must outlive the chain. It records the
    // frame and starts another tween until four frames are noted.
    std::function<void()> next = [&] {
        frames.push_back(runtime.frame());
        if (frames.size() < 4) tweens.Value(nullptr, 0.f, 1.f, 0.f).SetOnComplete([&] { next(); });
    };
    tweens.Value(nullptr, 0.f, 1.f, 0.f).SetOnComplete([&] { next(); });
    Frames(6);
    // Stepping new tweens in the frame that started them would put the whole chain into frame 1,
    // and a chain without an end would keep that frame from finishing.
    EXPECT_THAT(frames, ElementsAre(1, 2, 3, 4));
}

TEST_F(TweensTest, ATweenStartedInUpdateStepsThatFrameAndOneFromLateUpdateTheNext) {
    auto* starter = runtime.CreateGameObject("Starter")->AddComponent<test::Scripted>();
    Probe fromUpdate, fromLate;
    // Tweens step between Update and LateUpdate. One started in Update is therefore there in time
    // for frame 2, while one started in LateUpdate has missed the walk and waits for frame 3.
    starter->onUpdate = [&](test::Scripted&) {
        // Both hooks run every frame, so the check on the frame number keeps each to a single
        // tween.
        if (runtime.frame() == 2) Watch(tweens.Value(nullptr, 0.f, 1.f, 0.02f), fromUpdate);
    };
    starter->onLateUpdate = [&](test::Scripted&) {
        if (runtime.frame() == 2) Watch(tweens.Value(nullptr, 0.f, 1.f, 0.02f), fromLate);
    };
    Frames(3);
    EXPECT_EQ(fromUpdate.completedFrame, 2);
    EXPECT_EQ(fromLate.completedFrame, 3);
}

TEST_F(TweensTest, ATweenStartedInAStepFirstStepsNextFrame) {
    Probe inner;
    tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetOnUpdate([&](float) {
        // The outer tween steps in each of five frames; the check starts the inner one just once,
        // from the first.
        if (runtime.frame() == 1) Watch(tweens.Value(nullptr, 0.f, 1.f, 0.f), inner);
    });
    Frames(1);
    // The inner tween lasts no time at all, so stepping it in the same walk would already have
    // completed it.
    EXPECT_EQ(inner.completions, 0);
    Frames(1);
    EXPECT_EQ(inner.completedFrame, 2);
}

// ---- owners ---------------------------------------------------------------------------------

TEST_F(TweensTest, ATweenEndsQuietlyWhenItsObjectIsDestroyed) {
    struct Case {
        const char* name;
        bool immediate;
    };
    for (const Case c : {Case{"at once", true}, Case{"at the end of the frame", false}}) {
        SCOPED_TRACE(c.name);
        GameObject* page = runtime.CreateGameObject("Page");
        Probe scale, value;
        // One tween writes to the page and the other only names it as owner. Both have to end with
        // it.
        const int scaleId = Watch(tweens.ScaleY(page, 4.f, 0.1f), scale).id;
        const int valueId = Watch(tweens.Value(page, 0.f, 1.f, 0.1f), value).id;
        // A tween without an owner, to show that the destroy does not touch the others.
        const int unowned = tweens.Value(nullptr, 0.f, 1.f, 0.1f).id;
        Frames(2);
        if (c.immediate) runtime.DestroyImmediate(page);
        else Object::Destroy(page);
        Frames(1);  // a deferred destroy still lets this frame's steps run
        EXPECT_EQ(scale.values.size(), c.immediate ? 2u : 3u);
        EXPECT_FALSE(tweens.IsTweening(scaleId));
        EXPECT_FALSE(tweens.IsTweening(valueId));
        EXPECT_TRUE(tweens.IsTweening(unowned));
        Frames(5);
        // Ending with the object is not a completion, so code that continues a sequence from the
        // callback is not run for an object that is gone.
        EXPECT_EQ(scale.completions + value.completions, 0);
        EXPECT_EQ(tweens.count(), 0u);
    }
}

TEST_F(TweensTest, AnAlphaTweenEndsWithItsImage) {
    GameObject* panel = runtime.CreateGameObject("Panel");
    auto* image = panel->AddComponent<Image>();
    Probe probe;
    const int id = Watch(tweens.Alpha(image, 0.f, 0.1f), probe).id;
    Frames(1);
    // Only the component is destroyed; the panel lives on. The tween has to follow the image it
    // writes to and not just the object that owns it.
    runtime.DestroyImmediate(image);
    // Already false before another frame runs, although no step has yet had the chance to drop the
    // tween.
    EXPECT_FALSE(tweens.IsTweening(id));
    Frames(5);
    EXPECT_EQ(probe.values.size(), 1u);
    EXPECT_EQ(probe.completions, 0);
    EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweensTest, ATransformTweenWithoutAnObjectEndsAtItsFirstStep) {
    Probe probe;
    // A null target differs from the null owner of a Value tween: Value has nothing to write to
    // and runs normally, while these kinds have lost what they write to and end without a step.
    Watch(tweens.Move(nullptr, Vector3{1, 2, 3}, 0.1f), probe);
    Watch(tweens.Alpha(static_cast<Image*>(nullptr), 0.f, 0.1f), probe);
    // Starting them still works and returns a usable handle; it is the first step that removes
    // them.
    EXPECT_EQ(tweens.count(), 2u);
    Frames(1);
    EXPECT_EQ(tweens.count(), 0u);
    EXPECT_TRUE(probe.values.empty());
    EXPECT_EQ(probe.completions, 0);
}

// ---- SetTo, pause ---------------------------------------------------------------------------

TEST_F(TweensTest, SetToMovesTheEndPointOfARunningTween) {
    Probe probe;
    const int id = Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f), probe).id;
    Frames(2);
    EXPECT_NEAR(probe.values.back(), 0.4f, 1e-5f);
    // Only the end point changes; the start and the time already run stay. The next step is at
    // 0.6, so the value becomes 0.6 * 2 = 1.2 and completion still falls in frame 5.
    EXPECT_TRUE(tweens.SetTo(id, 2.f));
    Frames(1);
    EXPECT_NEAR(probe.values.back(), 1.2f, 1e-5f);
    Frames(2);
    EXPECT_EQ(probe.values.back(), 2.f);
    EXPECT_EQ(probe.completedFrame, 5);
    EXPECT_FALSE(tweens.SetTo(id, 3.f));  // over
}

TEST_F(TweensTest, SetToTakesOnlyTheTweensValueType) {
    GameObject* page = runtime.CreateGameObject("Page");
    const int move = tweens.MoveLocal(page, Vector3{1, 0, 0}, 0.1f).id;
    const int tint = tweens.Value(page, Color::black, Color::white, 0.1f).id;
    // This tween turns an object, but the value it eases is the angle, so it takes a float.
    const int turn = tweens.RotateAround(page, Vector3::up, 90.f, 0.1f).id;
    // A refused call returns false and leaves the end point as it was; the types are not converted
    // into each other.
    EXPECT_FALSE(tweens.SetTo(move, 1.f));
    EXPECT_FALSE(tweens.SetTo(move, Color::red));
    EXPECT_TRUE(tweens.SetTo(move, Vector3{0, 5, 0}));
    EXPECT_FALSE(tweens.SetTo(tint, Vector3{}));
    EXPECT_TRUE(tweens.SetTo(tint, Color::red));
    EXPECT_TRUE(tweens.SetTo(turn, 180.f));
    Frames(5);
    // The move went to the one end point it accepted, not to the original (1, 0, 0).
    EXPECT_EQ(page->transform()->localPosition, (Vector3{0, 5, 0}));
    EXPECT_TRUE(ApproxSameRotation(page->transform()->localRotation, Quaternion::AngleAxis(180.f, Vector3::up), 1e-4f));
}

TEST_F(TweensTest, PauseAllHoldsRunningTweensAndLaterOnesStillRun) {
    GameObject* page = runtime.CreateGameObject("Page");
    Probe held, fresh;
    const int id = Watch(tweens.ScaleX(page, 0.f, 1.f, 0.1f), held).id;
    Frames(2);
    // Pausing marks the tweens that exist now. It is not a switch for the whole system, so the one
    // started on the next line runs and completes in frame 4.
    tweens.PauseAll();
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.04f), fresh);
    const float scale = page->transform()->localScale.x;
    Frames(5);
    EXPECT_EQ(held.values.size(), 2u);
    EXPECT_EQ(page->transform()->localScale.x, scale);
    // A paused tween is still active: it can be found by id and is counted.
    EXPECT_TRUE(tweens.IsTweening(id));
    EXPECT_EQ(fresh.completedFrame, 4);
    tweens.ResumeAll();
    Frames(3);
    // Two steps before the pause and three after it make up the five that 0.1 s needs. Five frames
    // passed in between, so the end comes in frame 10, and none of the paused time is made up for.
    EXPECT_EQ(held.completedFrame, 10);
    EXPECT_EQ(page->transform()->localScale.x, 1.f);
}

TEST_F(TweensTest, APausedTweenStillEndsWithItsObject) {
    GameObject* page = runtime.CreateGameObject("Page");
    tweens.Scale(page, Vector3{2, 2, 2}, 0.1f);
    // The tweens are not resumed in this test, so the walk has to look for lost objects on paused
    // tweens too. Otherwise this one would stay in the list until someone resumed it.
    tweens.PauseAll();
    Frames(1);
    runtime.DestroyImmediate(page);
    Frames(1);
    EXPECT_EQ(tweens.count(), 0u);
}

// ---- callbacks and diagnostics --------------------------------------------------------------

TEST_F(TweensTest, AnOnUpdateOfTheWrongValueTypeIsRefusedWithAWarning) {
    GameObject* page = runtime.CreateGameObject("Page");
    int calls = 0;
    // A Scale tween hands out a Vector3, so a callback taking a float cannot be called with its
    // value. The callback is dropped and the tween itself goes on.
    tweens.Scale(page, Vector3{2, 2, 2}, 0.1f).SetOnUpdate([&calls](float) { ++calls; });
    tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetOnUpdate([&calls](Color) { ++calls; });
    Frames(5);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "on-update callback taking a float ignored"));
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "this tween's value is a Vector3"));
    // The scale still arrives at its target, with nothing but the callback missing.
    EXPECT_EQ(page->transform()->localScale, (Vector3{2, 2, 2}));
}

TEST_F(TweensTest, AThrowingCallbackEndsItsTweenAndTheFrameGoesOn) {
    Probe other;
    // Throws in the first step, with another tween behind it in the list that must still get its
    // turn in that frame.
    const int bad = tweens.Value(nullptr, 0.f, 1.f, 0.1f).SetOnUpdate([](float) { throw std::runtime_error("boom"); }).id;
    Watch(tweens.Value(nullptr, 0.f, 1.f, 0.1f), other);
    Frames(5);
    EXPECT_FALSE(tweens.IsTweening(bad));
    // The message names the tween by id; 1 is the first id in the fixture's fresh Runtime.
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "Exception in tween 1: boom"));
    EXPECT_EQ(other.completedFrame, 5);
}

TEST_F(TweensTest, TraceShowsStartsAndEnds) {
    std::vector<std::string> lines;
    // Set before any tween is started, so that each start is caught.
    tweens.trace = [&lines](const std::string& line) { lines.push_back(line); };
    GameObject* page = runtime.CreateGameObject("Page1");
    // The ease is set after Scale has returned, yet the expected line names easeOutBack. The start
    // line therefore cannot be written inside Scale; it has to wait until the chained settings are
    // in place.
    tweens.Scale(page, Vector3::one, 0.5f).SetEase(Ease::OutBack);
    const int cancelled = tweens.Value(nullptr, 0.f, 1.f, 2.f).SetDelay(0.25f).SetLoopPingPong(3).id;
    tweens.Value(runtime.CreateGameObject("Gone"), 0.f, 1.f, 1.f).SetLoopPingPong();
    Frames(1);
    // After one frame this tween is still in its delay, and its start has been reported all the
    // same.
    tweens.Cancel(cancelled);
    runtime.DestroyImmediate(GameObject::Find("Gone"));
    // Tween 1 needs 25 frames for its 0.5 s. The lost object is noticed in the next frame's walk,
    // so tween 3 ends after the cancel and before tween 1 completes.
    Frames(30);
    EXPECT_THAT(lines, ElementsAre("tween 1 started (scale of Page1, 0.5 s, easeOutBack)",
                                   "tween 2 started (value, 2 s, linear, delay 0.25 s, ping-pong 3 times)",
                                   "tween 3 started (value of Gone, 1 s, linear, ping-pong forever)",
                                   "tween 2 cancelled", "tween 3 ended (its object is gone)", "tween 1 completed"));
}

TEST_F(TweensTest, ACopiedHandleStaysBoundToItsTween) {
    tweens.Value(nullptr, 0.f, 1.f, 0.f);  // ends in frame 1, so the list closes up behind it
    // Copied into a value, not bound as a reference: the next Value call reuses the returned
    // object, which would then stand for the third tween.
    Tween first = tweens.Value(nullptr, 0.f, 1.f, 0.1f);
    tweens.Value(nullptr, 0.f, 1.f, 0.1f);  // reuses the returned reference
    Frames(1);
    Probe probe;
    // Attached after frame 1, when the first tween has ended and the entries behind it may have
    // moved. The copy must still reach its own tween, so a handle cannot depend on a position in
    // the list.
    Watch(first, probe);
    first.SetEase(Ease::InQuad);
    Frames(4);
    EXPECT_EQ(probe.completedFrame, 5);
    // The probe missed the first step, so its first value is the one at 0.4.
    EXPECT_NEAR(probe.values[0], 0.16f, 1e-5f);  // second step of InQuad: 0.4^2
    // The tween completed in frame 5, so this cancel finds nothing; the handle is used once more
    // after that.
    tweens.Cancel(first.id);
    first.SetOnComplete([] {});  // ended: does nothing
}

}  // namespace
}  // namespace lp
