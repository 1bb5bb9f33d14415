// Look tracking: a target set while inactive fades the look in over 0.75 s with a 1 s move, one
// set while active only moves the point; cycles start at the list's second name and wrap; names
// are matched untrimmed; weights are clamped, faded out and sent home; a body-weight change
// replaces the one running.
#include <gtest/gtest.h>

#include "app/vr/look_tracker.h"
#include "platform/engine/runtime.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {
namespace {

// Steps a character's look tracker in hundredths of a second and samples its look point, its
// weight and its current target. Choosing a target starts a timed move of the point, after which
// the tracker follows the target; the weight fades separately through the character's BipedIK.
// Cycling and fading run across frames, so the tests wait slightly longer than a duration before
// checking its end, and longer than the longest cycle wait to show that a cycle has stopped.
constexpr double kFrame = 0.01;

class LookTracking : public ::testing::Test {
protected:
    // The point starts at home, and the targets stand far from it and from one another at x 10, 20
    // and 30, so being at the wrong one is unmistakable. The closing step lets the new components
    // run one frame before a test touches them.
    LookTracking() {
        ik = runtime.CreateGameObject("Character")->AddComponent<BipedIK>();
        tracker = runtime.CreateGameObject("LookPoint")->AddComponent<LookTracker>();
        tracker->bipedIk = ik;
        tracker->homePosition = {0, 1, 1};
        tracker->transform()->localPosition = tracker->homePosition;
        ik->lookAt.target = tracker->transform();
        for (const char* name : {"A", "B", "C"}) {
            Transform* t = runtime.CreateGameObject(name)->transform();
            t->SetPosition({static_cast<float>(tracker->lookTargets.size() + 1) * 10.f, 0, 0});
            tracker->lookTargets.push_back({name, t});
        }
        runtime.Step(kFrame);
    }
    void Run(double seconds) {
        // The small margin keeps rounding in the summed time from adding a frame: Run(0.02) is two
        // steps. A part frame rounds up, so Run(0.375) takes 38 steps, or 0.38 s.
        for (double t = 0; t < seconds - 1e-9; t += kFrame) runtime.Step(kFrame);
    }
    Transform* Target(int i) const { return tracker->lookTargets[static_cast<size_t>(i)].target.get(); }
    float Weight() const { return ik->lookAt.weight; }
    Vector3 Point() const { return tracker->transform()->position(); }

    Runtime runtime;
    BipedIK* ik;
    LookTracker* tracker;
};

TEST_F(LookTracking, ATargetSetWhileInactiveFadesInWithTheMoveAndThenFollowsIt) {
    tracker->SetTarget(std::string("B"));
    EXPECT_EQ(tracker->trackerState, TrackerState::ACTIVE);
    Run(0.375);
    // After 0.38 s of a 0.75 s fade the weight is about 0.507, hence the tolerance.
    EXPECT_NEAR(Weight(), 0.5f, 0.02f);
    Run(0.375);
    EXPECT_NEAR(Weight(), 1.f, 1e-5f) << "faded in over 0.75 s";
    EXPECT_GT(Vector3::Distance(Point(), Target(1)->position()), 0.1f) << "the move takes 1 s";
    // Brings the total to 1.02 s, just past the end of the move.
    Run(0.26);
    EXPECT_LT(Vector3::Distance(Point(), Target(1)->position()), 1e-4f);
    Target(1)->SetPosition({0, 5, 5});  // it moves: the point follows every frame
    Run(0.02);
    EXPECT_LT(Vector3::Distance(Point(), Target(1)->position()), 1e-4f);
    EXPECT_TRUE(tracker->isTracking);
}

TEST_F(LookTracking, AMovingTargetIsReachedWithinTheMoveAndASecondTargetWhileActiveLeavesTheWeight) {
    tracker->SetTarget(0);
    for (int i = 0; i < 50; ++i) {  // it walks away during the move
        // The target walks 5 units in the first half second, so a move aimed at its starting place
        // would end well short of it.
        Target(0)->SetPosition(Target(0)->position() + Vector3{0, 0, 0.1f});
        runtime.Step(kFrame);
    }
    Run(0.52);
    EXPECT_LT(Vector3::Distance(Point(), Target(0)->position()), 1e-4f);
    // Neither 0 nor 1, so a restarted fade would visibly change it.
    ik->lookAt.weight = 0.6f;  // say an event set it
    tracker->SetTarget(Target(2));
    Run(0.5);
    EXPECT_FLOAT_EQ(Weight(), 0.6f) << "already active: only the point moves";
    EXPECT_FALSE(tracker->isTracking) << "following again only once the move ends";
    Run(0.52);
    EXPECT_LT(Vector3::Distance(Point(), Target(2)->position()), 1e-4f);
    EXPECT_TRUE(tracker->isTracking);
}

TEST_F(LookTracking, ACycleStartsAtTheSecondNameAndWrapsEveryOneAndAHalfToTwoSeconds) {
    tracker->SetLoopingTargets("A,B,C");
    EXPECT_TRUE(tracker->isCycling);
    // The current target is read before a frame has run, so the first name looked at must be set
    // within the call itself.
    std::vector<const Transform*> seen{tracker->trackedTarget.get()};
    std::vector<double> changes;
    // Four changes at no more than 2 s each need up to 8 s, so 8.5 s is enough to see five
    // targets, including the wrap from C back to A.
    for (double t = 0; t < 8.5; t += kFrame) {
        runtime.Step(kFrame);
        if (tracker->trackedTarget.get() != seen.back()) {
            seen.push_back(tracker->trackedTarget.get());
            changes.push_back(t);
        }
    }
    ASSERT_GE(seen.size(), 5u);
    const std::vector<const Transform*> expected{Target(1), Target(2), Target(0), Target(1), Target(2)};
    EXPECT_EQ(std::vector<const Transform*>(seen.begin(), seen.begin() + 5), expected);
    for (size_t i = 1; i < changes.size(); ++i) {
        // Two frames of slack, because changes are noticed on frame boundaries.
        EXPECT_GE(changes[i] - changes[i - 1], 1.5 - 2 * kFrame);
        EXPECT_LE(changes[i] - changes[i - 1], 2.0 + 2 * kFrame);
    }
    tracker->SetTarget(2);
    EXPECT_FALSE(tracker->isCycling);
    // Longer than the 2 s maximum wait, so a cycle still running would have changed the target by
    // now.
    Run(3);
    EXPECT_EQ(tracker->trackedTarget.get(), Target(2)) << "a set target ends the cycle";
}

TEST_F(LookTracking, CycleNamesAreNotTrimmedAndNamesThatMatchNothingChangeNothing) {
    tracker->SetLoopingTargets("A, B");
    // The cycle starts at " B", which matches nothing, and 4 s leaves time for A's turn.
    Run(4);
    EXPECT_EQ(tracker->trackedTarget.get(), Target(0)) << "\" B\" is no name: only A is looked at";
    tracker->SetTarget(std::string("Nobody"));
    EXPECT_EQ(tracker->trackedTarget.get(), Target(0));
    // There are three targets, so 7 is out of range: it is logged as a warning and the current
    // target stays.
    tracker->SetTarget(7);
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "no look target numbered 7"));
}

TEST_F(LookTracking, WeightsAreClampedToTheLimitAndAFadeOutSendsThePointHome) {
    struct Case {
        float weight, limit, expected;
    } cases[] = {{2.f, 0.8f, 0.8f}, {-1.f, 1.f, 0.f}, {0.4f, 1.f, 0.4f}};
    // The weight carries over between cases, so the fades run from 0 to 0.8, down to 0 and up to
    // 0.4. The 0.21 s wait just covers the 0.2 s fade.
    for (const Case& c : cases) {
        tracker->weightLimit = c.limit;
        tracker->ActivateTracking(0.2f, c.weight);
        Run(0.21);
        EXPECT_NEAR(Weight(), c.expected, 1e-5f) << c.weight << " within " << c.limit;
    }
    tracker->SetLoopingTargets("A,B");
    // Outlasts the 1 s move, so the point is well away from home before tracking is switched off.
    Run(1.2);
    EXPECT_GT(Vector3::Distance(Point(), tracker->homePosition), 1.f);
    tracker->DeactivateTracking();
    Run(0.3);
    EXPECT_NEAR(Weight(), 0.f, 1e-5f);
    EXPECT_EQ(tracker->trackerState, TrackerState::INACTIVE);
    EXPECT_FALSE(tracker->isCycling);
    Run(0.11);
    EXPECT_LT(Vector3::Distance(tracker->transform()->localPosition, tracker->homePosition), 1e-4f) << "home in 0.1 s";
    // A surviving cycle would have picked a new target within 2 s and pulled the point away again.
    Run(3);
    EXPECT_LT(Vector3::Distance(tracker->transform()->localPosition, tracker->homePosition), 1e-4f) << "the cycle is over";
}

TEST_F(LookTracking, ASecondBodyWeightChangeFadesOnFromWhereTheFirstGot) {
    ik->lookAt.bodyWeight = 0.f;
    tracker->ChangeBodyWeight(1.f);
    Run(0.25);
    // Half way up after 0.25 s, so a full change takes about 0.5 s. The value is kept because the
    // second fade has to start from it.
    const float reached = ik->lookAt.bodyWeight;
    EXPECT_NEAR(reached, 0.5f, 0.03f);
    tracker->ChangeBodyWeight(0.f);
    // A single frame is enough: if the upward fade were still writing, the weight would not drop
    // below the recorded value.
    runtime.Step(kFrame);
    EXPECT_LT(ik->lookAt.bodyWeight, reached) << "the first is cancelled";
    Run(0.5);
    EXPECT_NEAR(ik->lookAt.bodyWeight, 0.f, 1e-5f);
}

TEST_F(LookTracking, DestroyingATrackerStopsEveryTrackersCycle) {
    auto* other = runtime.CreateGameObject("OtherPoint")->AddComponent<LookTracker>();
    // The second tracker needs its own list for the names in its cycle to match.
    other->lookTargets = tracker->lookTargets;
    other->SetLoopingTargets("A,B");
    tracker->SetLoopingTargets("B,C");
    runtime.Destroy(tracker->gameObject());
    // Lets the destruction take effect. The check then looks at the other tracker's routine, which
    // has to stop although that tracker is still alive.
    runtime.Step(kFrame);
    EXPECT_FALSE(RoutineScheduler::Get().IsRunning(other->cyclingHandle));
}

}  // namespace
}  // namespace lp
