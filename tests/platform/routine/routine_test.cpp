/*
 * Runs coroutines on the scheduler of a runtime that is stepped by hand, and checks in which frame
 * each one goes on and what ends it. A routine given to Run() executes at once up to its first
 * co_await. From then on, each Step() resumes the routines whose wait is over. Most tests start
 * routines through Note(), advance with Frames() and compare the shared record of steps, whose
 * order also shows who ran first within a frame.
 */
#include "platform/routine/routine_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/engine/runtime.h"
#include "support/scripted.h"

namespace lp {
namespace {

using ::testing::ElementsAre;

class RoutineTest : public ::testing::Test {
protected:
    Runtime runtime;
    // Declared after the runtime, and so initialised after it: the scheduler is asked for only
    // once a runtime exists.
    RoutineScheduler& scheduler = RoutineScheduler::Get();
    std::vector<std::string> steps;

    void Frames(int n, double dt = 0.02) {
        for (int i = 0; i < n; ++i) runtime.Step(dt);
    }
    // A routine that notes the frame of each of its steps.
    Routine Note(std::string tag, int waits) {
        // The tag is taken by value, so the coroutine keeps its own copy across waits. A reference
        // to the caller's temporary would dangle after the first one. With n waits there are n + 1
        // notes, and the routine ends right after the last.
        steps.push_back(tag + "@" + std::to_string(runtime.frame()));
        for (int i = 0; i < waits; ++i) {
            co_await NextFrame();
            steps.push_back(tag + "@" + std::to_string(runtime.frame()));
        }
    }
};

TEST_F(RoutineTest, RunsSynchronouslyToItsFirstWaitThenOncePerFrame) {
    const RoutineHandle h = scheduler.Run(Note("a", 2));
    EXPECT_THAT(steps, ElementsAre("a@0"));
    EXPECT_TRUE(scheduler.IsRunning(h));
    // One frame more than the routine has waits, to show that it adds nothing once it has
    // finished.
    Frames(3);
    EXPECT_THAT(steps, ElementsAre("a@0", "a@1", "a@2"));
    EXPECT_FALSE(scheduler.IsRunning(h));
    EXPECT_EQ(scheduler.runningCount(), 0u);
}

TEST_F(RoutineTest, SecondsWaitResumesOnTheFirstFrameWhereTheTimeHasPassed) {
    struct Case {
        double dt, wait;
        int64_t frame;  // the frame it resumes in, when started between frames at time 0
    };
    // With steps of 0.1 the times are 0.1, 0.2 and 0.3, so a wait of 0.25 ends in frame 3. Thirty
    // steps of 1/60 may not add up to exactly 0.5, yet frame 30 is required. A wait of zero still
    // takes one frame.
    for (const Case c : {Case{0.1, 0.25, 3}, Case{1.0 / 60, 0.5, 30}, Case{0.05, 0.1, 2}, Case{0.02, 0.0, 1}}) {
        // A new runtime for each case makes time and the frame count start from zero again.
        Runtime fresh;
        int64_t resumed = -1;
        // This lambda captures nothing and takes its values as parameters. The coroutine keeps
        // those itself, while the closure is gone at the end of the statement.
        RoutineScheduler::Get().Run([](double wait, int64_t* out) -> Routine {
            co_await WaitSeconds(wait);
            *out = Runtime::Current().frame();
        }(c.wait, &resumed));
        // The limit of 40 frames lets a routine that fails to resume show up as -1 instead of
        // hanging the test.
        for (int i = 0; i < 40 && resumed < 0; ++i) fresh.Step(c.dt);
        EXPECT_EQ(resumed, c.frame) << "dt " << c.dt << " wait " << c.wait;
    }
}

TEST_F(RoutineTest, ConditionEndOfFrameAndNestedWaits) {
    bool ready = false;
    int nestedSteps = 0;
    auto child = [&]() -> Routine {
        ++nestedSteps;
        co_await NextFrame();
        ++nestedSteps;
    };
    // A coroutine lambda's captures live in the closure, so the closure must outlive the routine.
    auto body = [&]() -> Routine {
        co_await WaitUntil([&] { return ready; });
        steps.push_back("until@" + std::to_string(runtime.frame()));
        co_await WaitWhile([&] { return ready; });
        steps.push_back("while@" + std::to_string(runtime.frame()));
        co_await child();
        steps.push_back("nested done@" + std::to_string(runtime.frame()));
        co_await EndOfFrame();
        steps.push_back("end of frame in phase " + std::to_string(static_cast<int>(runtime.phase())));
    };
    scheduler.Run(body());
    Frames(2);
    ready = true;
    Frames(1);  // frame 3: until holds
    ready = false;
    Frames(1);  // frame 4: while ends; the child starts at once
    Frames(1);  // frame 5: the child ends; the parent waits for the next pass
    // Frame 6: the parent goes on after the nested routine, and its wait for the end of the frame
    // is over within this same frame.
    Frames(1);
    EXPECT_EQ(nestedSteps, 2);
    EXPECT_THAT(steps, ElementsAre("until@3", "while@4", "nested done@6",
                                   "end of frame in phase " + std::to_string(static_cast<int>(Phase::EndOfFrame))));
}

TEST_F(RoutineTest, StoppingFromInsideFinishesTheStepAndSparesLaterStarts) {
    RoutineHandle later;
    // Started first, so it is also resumed first: it still notes frame 1 before the other routine
    // stops everything.
    const RoutineHandle other = scheduler.Run(Note("other", 5));
    auto body = [&]() -> Routine {
        co_await NextFrame();
        // Stopping doesn't cut off the routine that asks for it. It runs on to its next co_await
        // and isn't resumed after that, so "never" stays out of the record.
        scheduler.StopAll();
        steps.push_back("after stop");
        // Started after StopAll(), so the stop doesn't reach it, and it resumes in frame 2 as
        // usual.
        later = scheduler.Run(Note("later", 1));
        co_await NextFrame();
        steps.push_back("never");
    };
    const RoutineHandle self = scheduler.Run(body());
    Frames(3);
    EXPECT_FALSE(scheduler.IsRunning(self));
    EXPECT_FALSE(scheduler.IsRunning(other));
    EXPECT_THAT(steps, ElementsAre("other@0", "other@1", "after stop", "later@1", "later@2"));
}

TEST_F(RoutineTest, LayersAndHandlesStopOnlyWhatTheyName) {
    // The second argument of Run() is the layer. Two routines share layer 2, so stopping that
    // layer must end both and leave the one on layer 1.
    const RoutineHandle a = scheduler.Run(Note("a", 9), 1);
    const RoutineHandle b = scheduler.Run(Note("b", 9), 2);
    const RoutineHandle c = scheduler.Run(Note("c", 9), 2);
    scheduler.StopLayer(2);
    EXPECT_TRUE(scheduler.IsRunning(a));
    EXPECT_FALSE(scheduler.IsRunning(b) || scheduler.IsRunning(c));
    scheduler.Stop(a);
    EXPECT_FALSE(scheduler.IsRunning(a));
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(scheduler.IsRunning(RoutineHandle{}));
}

TEST_F(RoutineTest, AComponentsRoutinesEndWithItsObjectButNotWhenDisabled) {
    GameObject* go = runtime.CreateGameObject("Owner");
    auto* owner = go->AddComponent<test::Scripted>();
    const RoutineHandle h = owner->StartCoroutine(Note("own", 100));
    // Disabling the component leaves its routine running; deactivating the object ends it.
    owner->SetEnabled(false);
    Frames(2);
    EXPECT_TRUE(scheduler.IsRunning(h));
    go->SetActive(false);
    EXPECT_FALSE(scheduler.IsRunning(h));

    go->SetActive(true);
    const RoutineHandle again = owner->StartCoroutine(Note("again", 100));
    // Only the component is destroyed here and its object stays, which is enough to end the
    // routine.
    runtime.DestroyImmediate(owner);
    EXPECT_FALSE(scheduler.IsRunning(again));

    GameObject* asleep = runtime.CreateGameObject("Asleep");
    asleep->SetActive(false);
    // On an inactive object the start is refused: the returned handle tests as false and a warning
    // is logged.
    EXPECT_FALSE(asleep->AddComponent<test::Scripted>()->StartCoroutine(Note("no", 1)));
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "the object is inactive"));
}

TEST_F(RoutineTest, AThrowingRoutineIsEndedAndLogged) {
    const RoutineHandle bad = scheduler.Run([]() -> Routine {
        co_await NextFrame();
        throw std::runtime_error("broken step");
    }());
    // Started after the failing routine, so it comes later in the same pass. Its note for frame 1
    // shows that the exception didn't stop the pass.
    const RoutineHandle good = scheduler.Run(Note("good", 3));
    Frames(2);
    EXPECT_FALSE(scheduler.IsRunning(bad));
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "broken step"));
    EXPECT_THAT(steps, ElementsAre("good@0", "good@1", "good@2"));
    EXPECT_TRUE(scheduler.IsRunning(good));
}

TEST_F(RoutineTest, StartedDuringThePassJoinsNextFrame) {
    auto body = [&]() -> Routine {
        co_await NextFrame();
        scheduler.Run(Note("spawned", 1));  // runs to its first wait now, resumes next frame
    };
    scheduler.Run(body());
    Frames(2);
    // The spawned routine notes frame 1 as soon as it starts. If it also joined the pass in
    // progress, frame 1 would appear twice.
    EXPECT_THAT(steps, ElementsAre("spawned@1", "spawned@2"));
}

}  // namespace
}  // namespace lp
