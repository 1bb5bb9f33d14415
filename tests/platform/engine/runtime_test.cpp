/*
 * Drives a whole Runtime frame by frame and checks which callbacks it makes and in what order.
 * Most tests create objects, attach a component that either writes its callbacks into the list
 * behind Calls() or runs a lambda given by the test, step the runtime, and compare the list with
 * the expected strings. That list is shared between tests, so the fixture empties it before each
 * one, and tests empty it again to drop entries from their own setup. The last two tests build
 * their own runtimes one after the other to check that nothing carries over.
 */
#include "platform/engine/runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "support/recorder.h"
#include "support/scripted.h"

namespace lp {
namespace {

using test::Calls;
using test::Recorder;
using test::Scripted;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override { Calls().clear(); }
    // The active flag is settled before the caller adds components, because on an active object
    // AddComponent runs Awake and OnEnable at once. The runtime keeps ownership of the returned
    // object.
    GameObject* Make(const std::string& name, bool active = true) {
        GameObject* go = runtime.CreateGameObject(name);
        go->SetActive(active);
        return go;
    }
    // Built anew for each test, so the first Step is frame 1, which the frame() == 1 checks below
    // rely on.
    Runtime runtime;
};

TEST_F(RuntimeTest, OneFrameRunsThePhasesInOrder) {
    Make("A")->AddComponent<Recorder>();
    // Each phase gets a single hook here, so the HookOrder value has no influence on the result.
    for (auto [phase, label] : {std::pair{Phase::Routines, "routines"}, {Phase::Tweens, "tweens"},
                                {Phase::Timelines, "timelines"}, {Phase::Render, "render"},
                                {Phase::EndOfFrame, "end of frame"}})
        runtime.AddPhaseHook(phase, HookOrder::Routines, [label = std::string(label)] { Calls().push_back(label); });
    // A frame as long as one fixed step makes exactly one step due, so the second frame must show
    // a single A.FixedUpdate.
    runtime.Step(runtime.time().fixedDeltaTime);
    // Fixed steps come before Start, so a new component's first fixed step is in its second frame.
    EXPECT_THAT(Calls(), ElementsAre("A.Awake", "A.OnEnable", "A.Start", "A.Update", "routines", "tweens", "timelines",
                                     "A.LateUpdate", "render", "end of frame"));
    Calls().clear();
    runtime.Step(runtime.time().fixedDeltaTime);
    EXPECT_THAT(Calls(), ElementsAre("A.FixedUpdate", "A.Update", "routines", "tweens", "timelines", "A.LateUpdate",
                                     "render", "end of frame"));
}

TEST_F(RuntimeTest, FixedStepsFollowTheTimeOwed) {
    Make("A")->AddComponent<Recorder>();
    // Without this empty frame, the two steps owed by the next one would come before A.Start and
    // be missed, leaving a count of 1 instead of 3.
    runtime.Step(0);     // starts it
    runtime.Step(0.05);  // two 0.02 s steps owed, 0.01 carried
    runtime.Step(0.01);  // the carried part completes a third
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "A.FixedUpdate"), 3);
}

TEST_F(RuntimeTest, ComponentCreatedDuringUpdateStartsNextFrame) {
    auto* spawner = Make("Spawner")->AddComponent<Scripted>();
    spawner->onUpdate = [this](Scripted& self) {
        if (runtime.frame() == 1) Make("B")->AddComponent<Recorder>();
        self.SetEnabled(false);
    };
    runtime.Step(0.016);
    // Awake and OnEnable ran inside AddComponent. B gets no LateUpdate in this frame, although
    // that phase was still to come, because it has not started.
    EXPECT_THAT(Calls(), ElementsAre("B.Awake", "B.OnEnable"));
    Calls().clear();
    // The two frames add up to 0.032 s, so a 0.02 s fixed step falls due here, but it runs ahead
    // of B.Start and B does not receive it.
    runtime.Step(0.016);
    EXPECT_THAT(Calls(), ElementsAre("B.Start", "B.Update", "B.LateUpdate"));
}

TEST_F(RuntimeTest, DestroyIsDeferredAndTheVictimSkipsTheRestOfTheFrame) {
    // Created before B so that its update comes first; otherwise B.Update would already be in the
    // list when the destruction is requested.
    auto* killer = Make("A")->AddComponent<Scripted>();
    GameObject* victim = Make("B");
    victim->AddComponent<Recorder>();
    const Ref<GameObject> ref(victim);
    runtime.Step(0.001);  // short frames: no fixed steps in the way
    Calls().clear();
    bool aliveDuringFrame = false;
    killer->onUpdate = [&](Scripted&) {
        // Destroy only marks the object: the reference still reads as alive right after the call,
        // and the object goes away before Step returns.
        Object::Destroy(ref.get());
        aliveDuringFrame = ref.alive();
    };
    runtime.Step(0.001);
    EXPECT_TRUE(aliveDuringFrame);
    EXPECT_THAT(Calls(), ElementsAre("B.OnDisable", "B.OnDestroy"));
    EXPECT_FALSE(ref.alive());
    // set() tells that the reference was once given an object, alive() that the object still
    // exists, so a destroyed target leaves the first true and the second false.
    EXPECT_TRUE(ref.set());
}

TEST_F(RuntimeTest, InactiveObjectsWakeOnFirstActivation) {
    GameObject* go = Make("A", false);
    auto* recorder = go->AddComponent<Recorder>();
    EXPECT_EQ(go->GetComponent<Recorder>(), recorder);  // exists and can be found before Awake
    runtime.Step(0.016);
    EXPECT_THAT(Calls(), IsEmpty());
    // The first activation runs Awake, and later ones run OnEnable alone. Start waits for the next
    // frame and comes once, however often the object was toggled before it.
    go->SetActive(true);
    go->SetActive(false);
    go->SetActive(true);
    runtime.Step(0.016);
    EXPECT_THAT(Calls(), ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable", "A.OnEnable", "A.Start", "A.Update",
                                     "A.LateUpdate"));
}

TEST_F(RuntimeTest, OnDestroyOnlyAfterAwake) {
    GameObject* sleeper = Make("Sleeper", false);
    sleeper->AddComponent<Recorder>();
    // Takes effect without a Step. The component never woke, so it gets neither OnDisable nor
    // OnDestroy.
    runtime.DestroyImmediate(sleeper);
    EXPECT_THAT(Calls(), IsEmpty());
}

TEST_F(RuntimeTest, ParentDeactivationReachesChildrenAndReactivationRestoresOnlyActiveOnes) {
    GameObject* parent = Make("P");
    GameObject* on = Make("On");
    GameObject* off = Make("Off", false);
    on->transform()->SetParent(parent->transform());
    off->transform()->SetParent(parent->transform());
    on->AddComponent<Recorder>();
    // Off is inactive by its own flag, so this component does not wake, and no "Off." entry may
    // appear when the parent comes back.
    off->AddComponent<Recorder>();
    Calls().clear();
    parent->SetActive(false);
    // Deactivating the parent changes the child's effective state but leaves its own flag alone,
    // and that flag decides whether the child returns with the parent.
    EXPECT_FALSE(on->activeInHierarchy());
    EXPECT_TRUE(on->activeSelf());
    parent->SetActive(true);
    EXPECT_THAT(Calls(), ElementsAre("On.OnDisable", "On.OnEnable"));
    EXPECT_FALSE(off->activeInHierarchy());
}

TEST_F(RuntimeTest, DisabledComponentGetsNoFrameCalls) {
    auto* recorder = Make("A")->AddComponent<Recorder>();
    recorder->SetEnabled(false);
    runtime.Step(0.016);
    EXPECT_THAT(Calls(), ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable"));
    Calls().clear();
    // OnEnable is delivered by this call. Start was held back while the component was disabled and
    // comes in the first frame it is enabled for.
    recorder->SetEnabled(true);
    runtime.Step(0.016);
    EXPECT_THAT(Calls(), ElementsAre("A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"));
}

TEST_F(RuntimeTest, AThrowingComponentIsLoggedAndTheFrameGoesOn) {
    auto* bad = Make("Bad")->AddComponent<Scripted>();
    bad->onUpdate = [](Scripted&) { throw std::runtime_error("boom"); };
    Make("Good")->AddComponent<Recorder>();
    runtime.Step(0.016);
    // The logged message joins the name of the object, not of the component type, with the text of
    // the exception.
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Error, "Exception in Bad: boom"));
    // Bad was created first, so its exception comes before Good's turn; an exception that ended
    // the phase would leave Good.Update out.
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "Good.Update"), Calls().end());
}

TEST_F(RuntimeTest, FindingComponents) {
    GameObject* root = Make("Root");
    GameObject* hidden = Make("Hidden", false);
    GameObject* shown = Make("Shown");
    GameObject* leaf = Make("Leaf");
    // Hidden is attached before Shown and so is the earlier child; the search that includes
    // inactive objects depends on this to find its component first.
    hidden->transform()->SetParent(root->transform());
    shown->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(shown->transform());
    auto* inHidden = hidden->AddComponent<Recorder>();
    auto* inShown = shown->AddComponent<Recorder>();
    auto* onRoot = root->AddComponent<Scripted>();

    // Without the argument, inactive objects are skipped, so the search passes over Hidden and
    // reaches Shown.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), inShown);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), inHidden);  // depth first, file order
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), inShown);          // nearest first
    EXPECT_EQ(leaf->GetComponentInParent<Scripted>(), onRoot);
    EXPECT_EQ(runtime.FindObjectOfType<Recorder>(), inShown);
    EXPECT_EQ(runtime.FindObjectsOfType<Recorder>(true).size(), 2u);
    // A name with slashes is followed as a path from the root, while a bare name also matches an
    // object deep in the tree.
    EXPECT_EQ(GameObject::Find("Root/Shown/Leaf"), leaf);
    EXPECT_EQ(GameObject::Find("Leaf"), leaf);
    EXPECT_EQ(GameObject::Find("Hidden"), nullptr);  // active objects only
}

TEST_F(RuntimeTest, StaleReferencesNeverAliasAReusedSlot) {
    GameObject* first = Make("First");
    const Ref<GameObject> ref(first);
    // Copied now because first dangles once the object is destroyed.
    const uint32_t slot = first->slot();
    runtime.DestroyImmediate(first);
    GameObject* second = Make("Second");
    // The checks on ref mean something only if Second really occupies the same slot: a reference
    // that compared slots alone would now resolve to it.
    EXPECT_EQ(second->slot(), slot);  // the freed slot is reused at once
    EXPECT_FALSE(ref.alive());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(Ref<GameObject>().set());
}

// Services hook a phase in whatever order they happen to be first used; they run in HookOrder.
TEST_F(RuntimeTest, HooksRunInTheirOrderWithinAPhaseWhateverOrderTheyWereAdded) {
    auto hook = [this](Phase phase, HookOrder order, std::string label) {
        // The label is captured by value because the runtime keeps the hook long after this
        // lambda's parameter is gone.
        runtime.AddPhaseHook(phase, order, [label] { Calls().push_back(label); });
    };
    hook(Phase::Routines, HookOrder::TrackerCamera, "camera");
    hook(Phase::Render, HookOrder::Audio, "audio");
    hook(Phase::Routines, HookOrder::Routines, "routines");
    hook(Phase::Render, HookOrder::VideoPlayers, "video");
    hook(Phase::Routines, HookOrder::BackendRetry, "retry");
    hook(Phase::Routines, HookOrder::Routines, "routines 2");  // same place: in the order added
    // Posted calls run ahead of the hooks of their phase, whatever the HookOrder, and run once, so
    // "posted" is missing from the second frame.
    runtime.Post(Phase::Routines, [] { Calls().push_back("posted"); });
    // One first used inside a hook of its own phase joins from the next frame, in its place.
    runtime.AddPhaseHook(Phase::Render, HookOrder::VideoPlayers, [this, hook] {
        // The frame check keeps this hook, which runs every frame, from adding another "late
        // video" each time.
        if (runtime.frame() == 1) hook(Phase::Render, HookOrder::VideoPlayers, "late video");
    });
    runtime.Step(0.01);
    EXPECT_THAT(Calls(), ElementsAre("posted", "retry", "routines", "routines 2", "camera", "video", "audio"));
    Calls().clear();
    runtime.Step(0.01);
    // "late video" shares its place with "video" and was added later, so it follows it, yet still
    // comes before "audio".
    EXPECT_THAT(Calls(), ElementsAre("retry", "routines", "routines 2", "camera", "video", "late video", "audio"));
}

TEST_F(RuntimeTest, PostedCallsRunInTheirPhaseOfTheNextFrame) {
    Make("A")->AddComponent<Scripted>()->onUpdate = [this](Scripted&) {
        Calls().push_back("update");
        if (runtime.frame() == 1) {
            // LateUpdate of frame 1 is still ahead at this point, but the call waits for frame 2
            // all the same.
            runtime.Post(Phase::LateUpdate, [] { Calls().push_back("late (posted in frame 1)"); });
            runtime.Post(Phase::Update, [this] {
                Calls().push_back("update (posted in frame 1)");
                // A posted call that posts to its own phase also waits a frame, so a call that
                // keeps reposting itself cannot hold up the frame.
                runtime.Post(Phase::Update, [] { Calls().push_back("update (posted in frame 2)"); });
            });
        }
    };
    runtime.Step(0.01);
    EXPECT_THAT(Calls(), ElementsAre("update"));
    Calls().clear();
    runtime.Step(0.01);
    EXPECT_THAT(Calls(), ElementsAre("update (posted in frame 1)", "update", "late (posted in frame 1)"));
    Calls().clear();
    runtime.Step(0.01);
    EXPECT_THAT(Calls(), ElementsAre("update (posted in frame 2)", "update"));
}

// Worker threads hand their answers to the main thread; every one arrives once, in the order
// each thread posted them (this test also runs under ThreadSanitizer).
TEST_F(RuntimeTest, AnyThreadMayPost) {
    constexpr int kThreads = 4, kPosts = 500;
    // One list per worker, filled by the posted calls while this thread is inside Step, so the
    // lists need no lock. They must outlive every posted call, which holds a reference to them.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) runtime.Post(Phase::Routines, [&seen, t, i] { seen[t].push_back(i); });
        });
    size_t total = 0;
    // Steps while the workers are still posting, until all 2000 calls have arrived. The frame
    // limit turns a lost call into a failed comparison instead of an endless loop.
    for (int frame = 0; frame < 10000 && total < size_t{kThreads} * kPosts; ++frame) {
        runtime.Step(0.01);
        total = 0;
        for (const auto& s : seen) total += s.size();
    }
    for (auto& w : workers) w.join();
    // Runs whatever was still queued if the loop above reached its limit before the workers had
    // finished.
    runtime.Step(0.01);
    std::vector<int> expected(kPosts);
    std::iota(expected.begin(), expected.end(), 0);
    // Comparing with 0 to 499 catches missing, repeated and reordered calls of one thread; nothing
    // is assumed about the order between threads.
    for (const auto& s : seen) EXPECT_EQ(s, expected);
}

TEST_F(RuntimeTest, PauseAndFocusReachActiveComponents) {
    Make("A")->AddComponent<Recorder>();
    Make("Asleep", false)->AddComponent<Recorder>();
    Calls().clear();
    // Both notifications are delivered inside the setters, with no Step needed, and the component
    // on the inactive object gets neither.
    runtime.SetPaused(true);
    runtime.SetFocused(false);
    EXPECT_THAT(Calls(), ElementsAre("A.Pause(true)", "A.Focus(false)"));
    EXPECT_TRUE(runtime.application().isPaused());
}

// Starts at 0, so a value of 7 in the second runtime would mean it had received the first one's
// instance.
struct Counter {
    int value = 0;
};

TEST(RuntimeProcess, EveryRuntimeIsAFreshProcess) {
    {
        Runtime first;
        first.Global<Counter>().value = 7;
        first.CreateGameObject("Leftover");
    }
    Runtime second;
    EXPECT_EQ(second.Global<Counter>().value, 0);
    EXPECT_EQ(GameObject::Find("Leftover"), nullptr);
}

// A reference kept past its runtime must not wake up naming an object of the next one, which
// reuses the same slots.
TEST(RuntimeProcess, AReferenceFromAnEndedRuntimeStaysDead) {
    Ref<GameObject> kept;
    uint32_t slot = 0;
    {
        Runtime first;
        GameObject* object = first.CreateGameObject("First");
        kept = object;
        slot = object->slot();
    }
    Runtime second;
    GameObject* next = second.CreateGameObject("Second");
    // Stops the test if the slot was not reused, since the checks below would then pass without
    // proving anything.
    ASSERT_EQ(next->slot(), slot);
    EXPECT_FALSE(kept.alive());
    EXPECT_EQ(kept.get(), nullptr);
    // Equality must also tell apart two objects that held the same slot in different runtimes.
    EXPECT_FALSE(kept == Ref<GameObject>(next));
}

}  // namespace
}  // namespace lp
