// Gaze items of a page: what a click resets, the busy-button hover rule, one playing button per
// ButtonExperience, one-shot experience triggers and the reticle's show/hide areas.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ar/experiences/button_experience.h"
#include "app/ar/page_experience.h"
#include "app/interaction/interactive_button.h"
#include "app/interaction/interactive_experience_trigger.h"
#include "app/interaction/reticle_interaction.h"
#include "app/vr/gaze_test_scene.h"
#include "platform/routine/routine.h"
#include "platform/routine/routine_scheduler.h"
#include "support/case_name.h"

namespace lp {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::GazeTestScene;

// A page experience that writes "name.Behaviour" for each behaviour it runs.
class RecordingExperience : public PageExperience {
public:
    // Stays null until a test points it at a vector, and Note writes nothing while it is null. The
    // vector belongs to the test; the experience only appends to it.
    std::vector<std::string>* log = nullptr;

protected:
    void TurnOnExperienceBehavior() override { Note("TurnOn"); }
    void TurnOffExperienceBehavior() override { Note("TurnOff"); }
    void ResetExperienceBehavior() override { Note("Reset"); }
    void TargetFoundBehavior() override { Note("TargetFound"); }
    void TargetLostBehavior() override { Note("TargetLost"); }

private:
    void Note(const char* what) {
        if (log) log->push_back(name() + "." + what);
    }
};

// Has no end of its own, so when the scheduler reports it as no longer running, something must
// have stopped it.
Routine Forever() {
    for (;;) co_await NextFrame();
}

// A kind that keeps an outline, as the media items do.
class OutlinedItem : public InteractiveItem {
protected:
    // TakeOutline runs as part of binding, so the outline is whatever child comes first at that
    // moment.
    void BindPageExperience() override { TakeOutline(); }
    void HoveringBehavior() override {}
    void EndHoveringBehavior() override {}
    void ClickedBehavior() override {}
};

class InteractiveTest : public ::testing::Test {
protected:
    // The log is attached after AddComponent, so behaviour run while the component is being added
    // would not be recorded; tests see only what follows.
    RecordingExperience* Experience(const std::string& name, GameObject* parent = nullptr) {
        GameObject* object = runtime.CreateGameObject(name);
        if (parent) object->transform()->SetParent(parent->transform(), false);
        auto* experience = object->AddComponent<RecordingExperience>();
        experience->log = &log;
        return experience;
    }
    // A ButtonExperience with buttons left and right of the view, bound as a loaded scene would be.
    ButtonExperience* Buttons(int count) {
        GameObject* root = runtime.CreateGameObject("Buttons");
        // The root is switched on only after the buttons hang beneath it; activated earlier, the
        // experience could start with no buttons to take control of.
        root->SetActive(false);
        auto* experience = root->AddComponent<ButtonExperience>();
        // Even indexes go left and odd ones right, and i / 2 is a whole-number division that moves
        // up a row for each pair: 0 is at (-6, 0), 1 at (6, 0), 2 at (-6, 4).
        for (int i = 0; i < count; ++i)
            buttons.push_back(scene.Target<InteractiveButton>("Button" + std::to_string(i + 1),
                                                               {i % 2 ? 6.f : -6.f, 4.f * (i / 2), 10.f}, root));
        root->SetActive(true);
        scene.Step();  // Start: the experience takes control of its buttons
        return experience;
    }
    // Gazes at `item` until the ring has filled: first sight, hover, four frames of fill.
    void DwellOn(const Component* item) { scene.Gaze(item, 5); }

    Runtime runtime;
    // Built from `runtime`, so it has to be declared after it: members are constructed in
    // declaration order.
    GazeTestScene scene{runtime};
    std::vector<std::string> log;
    std::vector<InteractiveButton*> buttons;
};

// ---- InteractiveItem ------------------------------------------------------------------------

TEST_F(InteractiveTest, AnItemsOutlineIsItsFirstChildAndItemsWithoutChildrenHaveNone) {
    GameObject* item = runtime.CreateGameObject("Item");
    item->SetActive(false);
    // Glow is attached first, which makes it the expected outline; Label shows that later children
    // are passed over.
    for (const char* name : {"Glow", "Label"}) runtime.CreateGameObject(name)->transform()->SetParent(item->transform(), false);
    auto* outlined = item->AddComponent<OutlinedItem>();
    item->SetActive(true);
    ASSERT_NE(outlined->Outline(), nullptr);
    EXPECT_EQ(outlined->Outline()->name, "Glow");
    EXPECT_EQ(runtime.CreateGameObject("Bare")->AddComponent<OutlinedItem>()->Outline(), nullptr);
}

TEST_F(InteractiveTest, InteractiveItemClickResetsTheOtherExperiencesOfItsPageBeforeItsOwnBehaviour) {
    // The chain is Outer, Own, Middle, Trigger. Middle carries no experience, so the search
    // upwards has to go past the direct parent and still stop at Own before Outer.
    RecordingExperience* outer = Experience("Outer");
    RecordingExperience* own = Experience("Own", outer->gameObject());
    GameObject* middle = runtime.CreateGameObject("Middle");
    middle->transform()->SetParent(own->transform(), false);
    auto* trigger = scene.Target<InteractiveExperienceTrigger>("Trigger", {0, 0, 10}, middle);
    RecordingExperience* other = Experience("Other");
    const auto page = PageExperienceCollection::Create({outer, own, other});

    trigger->Clicked();  // binds the nearest experience above it: Own, not Outer
    // The resets follow the order given to the collection, Own is left out because it owns the
    // clicked item, and its TurnOn comes last.
    EXPECT_THAT(log, ElementsAre("Outer.Reset", "Other.Reset", "Own.TurnOn"));

    // An experience outside any page, and an item with no experience at all, click quietly.
    log.clear();
    RecordingExperience* lonely = Experience("Lonely");
    auto* lonelyTrigger = scene.Target<InteractiveExperienceTrigger>("LonelyTrigger", {0, 0, 10}, lonely->gameObject());
    auto* strayTrigger = scene.Target<InteractiveExperienceTrigger>("StrayTrigger", {0, 0, 10});
    lonelyTrigger->Clicked();
    strayTrigger->Clicked();
    EXPECT_THAT(log, ElementsAre("Lonely.TurnOn"));
    EXPECT_TRUE(strayTrigger->IsTriggered());
}

// Busy: hidden while hovered, shown on looking away, memory kept. Idle: hovering leaves the
// reticle alone; looking away shows it and forgets the last click.
struct BusyCase {
    std::string what;
    bool playing;
    bool shownBefore;
    bool shownWhileHovered;
    bool memoryKept;
};

class InteractiveButtonHover : public InteractiveTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(InteractiveButtonHover, FollowsTheBusyItemRule) {
    const BusyCase& c = GetParam();
    Buttons(1);
    InteractiveButton* button = buttons[0];
    if (c.playing) button->Clicked();
    ASSERT_EQ(button->buttonPlaying(), c.playing);
    // Memory and visibility are set after the optional click, since a click itself hides the
    // reticle and would overwrite the start that the case asks for.
    scene.reticle->SetPreviousGazeInteraction(button);
    scene.reticle->ToggleOnOff(c.shownBefore);

    // Hover calls are made directly, with no frame stepped between them, so the result comes from
    // the button alone and not from the gaze.
    button->Hovering();
    EXPECT_TRUE(button->IsHovering());
    // The idle case starts with a hidden reticle that must stay hidden here; had it started shown,
    // leaving it alone and showing it would look the same.
    EXPECT_EQ(scene.reticleShown(), c.shownWhileHovered);
    button->EndHovering();
    EXPECT_FALSE(button->IsHovering());
    EXPECT_TRUE(scene.reticleShown());
    EXPECT_EQ(scene.reticle->previousGazeInteraction() == GazeTarget(button), c.memoryKept);
}

INSTANTIATE_TEST_SUITE_P(
    Interactive, InteractiveButtonHover,
    ::testing::Values(BusyCase{"a playing button hides the reticle and keeps the memory", true, true, false, true},
                      BusyCase{"an idle button leaves the reticle and forgets the last click", false, false, false,
                               false}),
    test::CaseName{});

TEST_F(InteractiveTest, InteractiveButtonClickedByGazeStaysBusyUntilStoppedThenCanBeClickedAgain) {
    Buttons(1);
    InteractiveButton* button = buttons[0];
    DwellOn(button);
    ASSERT_TRUE(button->buttonPlaying());
    EXPECT_TRUE(button->IsTriggered());
    EXPECT_FALSE(scene.reticleShown());

    // Still looking: hidden again on every frame, and no ring for a busy button.
    scene.reticle->ToggleOnOff(true);
    scene.Step();
    EXPECT_FALSE(scene.reticleShown());
    EXPECT_FALSE(scene.reticle->isTweening());

    scene.GazeAway(1);
    EXPECT_TRUE(scene.reticleShown());
    EXPECT_TRUE(scene.reticle->previousGazeInteraction() == GazeTarget(button));

    // Stopped, it is still the last click: looking back does not fill until it was looked away from.
    button->TurnOffButton();
    scene.Gaze(button, 1);
    EXPECT_FALSE(scene.reticle->isTweening());
    // The button is idle now, so ending the hover drops the memory, unlike the look away above
    // while it was playing.
    scene.GazeAway(1);
    EXPECT_FALSE(scene.reticle->previousGazeInteraction());
    scene.Gaze(button, 4);  // hovered at once (the last target), four frames of fill
    EXPECT_TRUE(button->buttonPlaying());
}

// ---- ButtonExperience -----------------------------------------------------------------------

TEST_F(InteractiveTest, ButtonExperienceClickingASecondButtonStopsTheFirstAndAPlayingButtonIgnoresClicks) {
    ButtonExperience* experience = Buttons(2);
    ASSERT_EQ(experience->buttonArray().size(), 2u);
    InteractiveButton* first = buttons[0];
    InteractiveButton* second = buttons[1];
    EXPECT_EQ(first->buttonExperience(), experience);

    DwellOn(first);
    ASSERT_TRUE(first->buttonPlaying());
    // Stands for work the button has under way: it must survive the ignored click and end when the
    // second button stops the first.
    const RoutineHandle playback = first->StartCoroutine(Forever());

    first->Clicked();
    EXPECT_TRUE(RoutineScheduler::Get().IsRunning(playback)) << "a click on a playing button does nothing";
    EXPECT_TRUE(first->buttonPlaying());

    scene.Gaze(second, 6);  // ends the first's hover, then a full ring on the second
    EXPECT_TRUE(second->buttonPlaying());
    EXPECT_TRUE(second->IsTriggered());
    EXPECT_FALSE(first->buttonPlaying());
    EXPECT_FALSE(first->IsTriggered());
    EXPECT_FALSE(RoutineScheduler::Get().IsRunning(playback));
}

struct ExperienceCase {
    std::string what;
    // A pointer to member, so one test body can run four different operations; the call goes
    // through PageExperience and so reaches ButtonExperience's own behaviour.
    void (PageExperience::*operation)();
    bool startShown, startActive;
    bool shown, active, stillPlaying;
};

class ButtonExperienceBehaviour : public InteractiveTest, public ::testing::WithParamInterface<ExperienceCase> {};

TEST_P(ButtonExperienceBehaviour, SetsTheReticleAndItsButtons) {
    const ExperienceCase& c = GetParam();
    ButtonExperience* experience = Buttons(2);
    // One button plays and the other is idle, so each case also shows that the idle one is not
    // started.
    buttons[1]->Clicked();
    ASSERT_TRUE(buttons[1]->buttonPlaying());
    scene.reticle->ToggleOnOff(c.startShown);
    // Switching a playing button's object off here does not stop it: the first case starts with
    // inactive buttons and still expects the second to be playing afterwards.
    for (InteractiveButton* b : buttons) b->gameObject()->SetActive(c.startActive);

    (experience->*c.operation)();
    // No frame is stepped after the operation, so its effects have to be there when the call
    // returns.
    EXPECT_EQ(scene.reticleShown(), c.shown);
    for (InteractiveButton* b : buttons) EXPECT_EQ(b->gameObject()->activeSelf(), c.active) << b->name();
    EXPECT_EQ(buttons[1]->buttonPlaying(), c.stillPlaying);
    EXPECT_FALSE(buttons[0]->buttonPlaying());
}

INSTANTIATE_TEST_SUITE_P(
    ButtonExperience, ButtonExperienceBehaviour,
    ::testing::Values(
        ExperienceCase{"turning on shows the reticle and the buttons", &PageExperience::TurnOnExperience, false, false,
                       true, true, true},
        ExperienceCase{"turning off hides them and stops the playing button", &PageExperience::TurnOffExperience,
                       true, true, false, false, false},
        ExperienceCase{"a reset only stops the playing button", &PageExperience::ResetExperience, true, true, true,
                       true, false},
        ExperienceCase{"losing the target hides everything and stops the buttons", &PageExperience::TargetLost, true,
                       true, false, false, false}),
    test::CaseName{});

// ---- InteractiveExperienceTrigger -----------------------------------------------------------

TEST_F(InteractiveTest, InteractiveExperienceTriggerTurnsItsExperienceOnAtTheFirstClickOnly) {
    RecordingExperience* own = Experience("Own");
    auto* trigger = scene.Target<InteractiveExperienceTrigger>("Trigger", {0, 0, 10}, own->gameObject());

    scene.Gaze(trigger, 5);
    EXPECT_THAT(log, ElementsAre("Own.TurnOn"));
    EXPECT_TRUE(trigger->IsTriggered());
    EXPECT_FALSE(scene.reticleShown());
    scene.reticle->ToggleOnOff(true);
    scene.Step();
    EXPECT_FALSE(scene.reticleShown()) << "hidden while a triggered item is looked at";

    scene.GazeAway(1);
    EXPECT_TRUE(scene.reticleShown());
    // Clears what the reticle remembers, so that the last click cannot be what holds the next one
    // back; the single log entry then rests on the trigger refusing a repeat.
    scene.reticle->Reset();
    scene.Gaze(trigger, 10);
    EXPECT_THAT(log, ElementsAre("Own.TurnOn"));

    trigger->TargetLost();
    EXPECT_FALSE(trigger->gameObject()->activeSelf());
    // Losing the target hides the object but does not rearm the trigger.
    EXPECT_TRUE(trigger->IsTriggered());
}

// ---- ReticleInteraction ---------------------------------------------------------------------

class ReticleInteractionTest : public InteractiveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ReticleInteractionTest, ShowsTheReticleWhileLookedAtAndHidesItAfterwardsOnlyWhenAsked) {
    const bool hide = GetParam();
    auto* area = scene.Target<ReticleInteraction>("Area", {0, 0, 10});
    area->hideOnEndHovering = hide;
    int clicks = 0;
    area->SetClickAction([&] { ++clicks; });

    scene.GazeAway(1);  // Start
    // Not looked at yet, an area that hides after hovering begins hidden, and the other kind
    // begins shown.
    EXPECT_EQ(scene.reticleShown(), !hide);
    // Two frames are too few to fill the ring, so the reticle is shown by the hover and not by a
    // click; the three below make up the five.
    scene.Gaze(area, 2);
    EXPECT_TRUE(scene.reticleShown());
    scene.Step(3);  // the ring fills
    EXPECT_EQ(clicks, 1);
    scene.GazeAway(1);
    EXPECT_EQ(scene.reticleShown(), !hide);

    area->ClearClickAction();
    scene.reticle->Reset();
    scene.Gaze(area, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(scene.reticle->previousGazeInteraction() == GazeTarget(area)) << "clicked, with no action";
}

INSTANTIATE_TEST_SUITE_P(ReticleInteraction, ReticleInteractionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Bool() supplies false, then true; the names keep to letters because
                             // gtest accepts only alphanumerics and underscores there.
                             return std::string(param.param ? "HidesOnEndHovering" : "StaysVisible");
                         });

}  // namespace
}  // namespace lp
