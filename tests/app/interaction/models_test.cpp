// Model stands and manipulation helpers: one model out per page, the pinch zoom against the
// tracker's range, the scale helpers' axes, the spins, the position reset and alignment.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/ar/page_experience.h"
#include "app/interaction/align_object.h"
#include "app/interaction/interactive_model.h"
#include "app/interaction/model_control.h"
#include "app/interaction/pinch_zoom.h"
#include "app/interaction/reset_position.h"
#include "app/interaction/rotate.h"
#include "app/interaction/rotation.h"
#include "app/interaction/scale_model_1d.h"
#include "app/interaction/scale_model_2d.h"
#include "app/interaction/simple_rotate.h"
#include "app/vr/gaze_test_scene.h"
#include "platform/ar/scripted_tracker.h"
#include "platform/ar/tracker.h"
#include "platform/engine/services/log.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"
#include "support/media_files.h"

namespace lp {
namespace {

using test::GazeTestScene;

// Checks each component on its own, so a failure names the axis that is off and the test carries
// on. The default tolerance suits scales and positions; the spin checks pass a wider 1e-2 because
// their values are angles in degrees.
void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// The model page as the page experience keeps it: every stand below it, one model out.
class ModelPage : public PageExperience, public ModelControl {
public:
    // Filled by the fixture's Stand(). The pointers are borrowed from the stands' game objects, so
    // a stand has to stay alive as long as the page may walk this list.
    std::vector<InteractiveModel*> items;
    // Asks each stand whether its model is out before turning it off, so with nothing out the call
    // changes nothing and stands at rest are left alone.
    void TurnOffCurrentModel() override {
        for (InteractiveModel* item : items)
            if (item->modelPlaying()) item->TurnOffModel();
    }
    // Switches the outlines of the whole page together, not just the clicked stand's. A stand
    // without an outline is skipped.
    void ManageModelParticles(bool state) override {
        for (InteractiveModel* item : items)
            if (GameObject* outline = item->Outline()) outline->SetActive(state);
    }

protected:
    void TurnOnExperienceBehavior() override {}
    void TurnOffExperienceBehavior() override {}
    void ResetExperienceBehavior() override { TurnOffCurrentModel(); }
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override {}
};

class ModelTest : public ::testing::Test {
protected:
    // Clicks come from the tests, not from the gaze resting on a stand.
    void SetUp() override { scene.LookAway(); }
    // Builds one stand: a box with an outline and a hidden model below it. The stand is inactive
    // while it is put together, so the component first becomes active with its model already set.
    // The outline is parented before the model, and that order matters: the click test reaches the
    // model as GetChild(1).
    InteractiveModel* Stand(const std::string& name, const Vector3& modelScale) {
        GameObject* stand = scene.Box(name, {0, 0, 10}, page->gameObject());
        stand->SetActive(false);
        runtime.CreateGameObject(name + "Outline")->transform()->SetParent(stand->transform(), false);
        GameObject* model = runtime.CreateGameObject(name + "Model");
        model->transform()->SetParent(stand->transform(), false);
        model->transform()->localScale = modelScale;
        model->SetActive(false);
        auto* item = stand->AddComponent<InteractiveModel>();
        item->model = model;
        stand->SetActive(true);
        // Without this link and the entry in items, a click on one stand could not reach the page
        // to turn off another stand's model.
        item->SetModelControl(page);
        page->items.push_back(item);
        return item;
    }

    // Declared first because the scene and the page are both built from it. Members are
    // initialised in declaration order and destroyed in reverse, so the runtime also outlives
    // them.
    Runtime runtime;
    GazeTestScene scene{runtime};
    ModelPage* page = runtime.CreateGameObject("Models")->AddComponent<ModelPage>();
};

TEST_F(ModelTest, AClickGrowsTheModelWithAnOvershootAndSpinsItUntilItIsTurnedOff) {
    InteractiveModel* item = Stand("Globe", {2, 2, 2});
    // Turns the model away from identity beforehand. Otherwise the zero angle expected after the
    // click would hold even if the spin did not reset the rotation.
    item->transform()->GetChild(1)->localRotation = Quaternion::Euler({0, 40, 0});
    item->Clicked();
    GameObject* model = item->model.get();
    EXPECT_TRUE(item->modelPlaying());
    EXPECT_TRUE(item->IsTriggered());
    EXPECT_FALSE(item->Outline()->activeSelf());
    EXPECT_FALSE(scene.reticleShown());
    EXPECT_TRUE(model->activeSelf());
    EXPECT_FLOAT_EQ(model->transform()->localEulerAngles().y, 0.f);  // spin starts from identity

    scene.Step();  // halfway through the half-second grow-in
    // One step is a quarter of a second. The usual ease-out-back curve is at about 1.09 of its
    // target at half time, so the x scale should be near 2.17, where a plain ease would still be
    // below 2.
    EXPECT_GT(model->transform()->localScale.x, 2.f) << "ease-out-back overshoots before settling";
    scene.Step();
    ExpectNear(model->transform()->localScale, {2, 2, 2});

    const float before = model->transform()->localEulerAngles().y;
    scene.Step();  // 180 degrees a second: 45 a frame
    // Adding 360 before the fmod handles the wrap past a full turn. From 350 the next angle reads
    // 35: 35 - 350 + 360 = 45. Without a wrap, 45 + 360 = 405 also comes down to 45.
    EXPECT_NEAR(std::fmod(model->transform()->localEulerAngles().y - before + 360.f, 360.f), 45.f, 1e-2f);

    item->TurnOffModel();
    EXPECT_FALSE(item->modelPlaying());
    EXPECT_FALSE(item->IsTriggered());
    EXPECT_FALSE(model->activeSelf());
    EXPECT_TRUE(item->Outline()->activeSelf());
    // The count covers the whole scheduler, so any routine still alive after the turn-off would
    // show up here.
    EXPECT_EQ(RoutineScheduler::Get().runningCount(), 0u) << "the spin ended";
}

// The second click has to pass through the page: the stand itself knows nothing of the first
// model, while the page finds it in items and turns it off.
TEST_F(ModelTest, ClickingASecondModelPutsTheFirstBackThenGrowsTheSecondFromZero) {
    InteractiveModel* first = Stand("First", {1, 1, 1});
    InteractiveModel* second = Stand("Second", {3, 3, 3});
    first->Clicked();
    // Four steps make one second, twice the grow-in, so the first model is at full size and still
    // spinning when the second click comes.
    scene.Step(4);
    ASSERT_TRUE(first->model->activeSelf());

    second->Clicked();
    EXPECT_FALSE(first->modelPlaying());
    EXPECT_FALSE(first->model->activeSelf());
    EXPECT_TRUE(second->modelPlaying());
    // Checked before another step, so this is the scale the click itself sets, not a value
    // part-way through the tween.
    ExpectNear(second->model->transform()->localScale, Vector3::zero);
    // Turning a model off shows its outline again, as the test above checks. Hiding the outlines
    // therefore has to come after the first model is turned off, or its outline would be left
    // showing.
    EXPECT_FALSE(first->Outline()->activeSelf()) << "outlines stay hidden while a model is out";
    EXPECT_EQ(RoutineScheduler::Get().runningCount(), 1u) << "only the second model spins";

    // Kept to show that the first model's spin has really ended: after another second its rotation
    // must be exactly the same, not merely hidden from view.
    const Quaternion firstTurn = first->model->transform()->localRotation;
    scene.Step(4);
    EXPECT_EQ(first->model->transform()->localRotation, firstTurn);
    ExpectNear(second->model->transform()->localScale, {3, 3, 3});

    second->Clicked();  // a shown model ignores more clicks
    EXPECT_TRUE(second->modelPlaying());

    // Losing the target deactivates the stand itself, which takes the model below it out of the
    // hierarchy. The first stand's outline coming back shows that the outlines are restored across
    // the page, not just on the lost stand.
    second->TargetLost();
    EXPECT_FALSE(second->gameObject()->activeSelf());
    EXPECT_FALSE(second->model->activeInHierarchy());
    EXPECT_TRUE(first->Outline()->activeSelf());
}

// Turning a stand off stops its tied sound; a stand with none has nothing to name.
TEST_F(ModelTest, TurningOffAStandWithoutASoundWarnsAboutNone) {
    // Called before the AudioManager is created, so the audio choice is already in place when the
    // manager starts.
    test::UseDummyAudioUnlessSet();
    runtime.CreateGameObject("Audio")->AddComponent<AudioManager>();
    InteractiveModel* quiet = Stand("Quiet", {1, 1, 1});
    InteractiveModel* humming = Stand("Humming", {1, 1, 1});
    // No item of this name is added to the manager, so the lookup fails. The resulting warning is
    // the visible proof that turning off the stand tried to stop its sound.
    humming->audioID = "Hum";
    // The quiet stand goes first because the log accumulates. After the other stand's warning, the
    // check for no warning could no longer pass.
    quiet->TurnOffModel();
    EXPECT_FALSE(runtime.log().Contains(LogLevel::Warning, "does not exist"));
    humming->TurnOffModel();
    EXPECT_TRUE(runtime.log().Contains(LogLevel::Warning, "Audio item \"Hum\" does not exist"));
}

// ---- PinchZoom --------------------------------------------------------------------------------

class PinchZoomTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the zoom component already exists when the maximum is
    // set, but no frame has run yet.
    void SetUp() override { tracker.SetMaxZoom(4.f); }
    // One frame with fingers at `positions`, each having moved by `deltas` since the last one.
    void Frame(std::vector<Touch> touches) {
        // Replaces the -1 that At() leaves with the index in the list, so a finger at the same
        // place in the list keeps its id from frame to frame.
        for (size_t i = 0; i < touches.size(); ++i) touches[i].fingerId = static_cast<int>(i);
        runtime.input().SetTouches(touches);
        runtime.Step(1.0 / 60.0);
    }
    // The height is fixed and the movement is horizontal, so the distance between two fingers is
    // simply the difference of their x values.
    static Touch At(float x, float dx) { return {-1, {x, 300.f}, {dx, 0.f}, TouchPhase::Moved}; }
    // Two fingers spread by `spread` pixels in total this frame.
    void Spread(float spread) { Frame({At(100.f - spread / 2, -spread / 2), At(300.f + spread / 2, spread / 2)}); }

    Runtime runtime;
    // Tests set the range through this reference and read the zoom back through
    // ar::Tracker::Get(), the same tracker the component drives.
    ar::ScriptedTracker& tracker = ar::ScriptedTracker::Install();
    PinchZoom* zoom = runtime.CreateGameObject("ARCamera")->AddComponent<PinchZoom>();
};

// Spread(20) puts the fingers at 90 and 310, having moved 10 each: their distance went from 200 to
// 220. Those 20 pixels give a level of 1, so one pixel is worth 0.05.
TEST_F(PinchZoomTest, OnlyTwoTouchesZoom) {
    Frame({At(100, -10)});
    Frame({At(100, -10), At(300, 10), At(500, 10)});
    EXPECT_EQ(zoom->CurrentCameraZoom(), 0.f);
    Spread(20);
    EXPECT_FLOAT_EQ(zoom->CurrentCameraZoom(), 1.f);
    EXPECT_EQ(ar::Tracker::Get().zoom(), 1.f);
}

TEST_F(PinchZoomTest, StepsStayInTheTrackersRangeAndTheCameraGetsWholeSteps) {
    struct Step {
        float spread, level, camera;
    };
    // The rows build on each other. At 0.05 a pixel, -20 would give -1 and is held at 0; 30 gives
    // 1.5; 8 adds 0.4 for 1.9; 2 adds 0.1 for 2.0; 200 would give 12 and is held at 4; -50 takes
    // off 2.5 for 1.5. Had the level itself been truncated, the third row would reach 1.4, not
    // 1.9.
    const Step steps[] = {
        {-20, 0.f, 0.f},   // never below none
        {30, 1.5f, 1.f},   // the fraction is kept, the camera truncated
        {8, 1.9f, 1.f},
        {2, 2.0f, 2.f},
        {200, 4.f, 4.f},   // never above the tracker's maximum
        {-50, 1.5f, 1.f},  // closing zooms out
    };
    for (const Step& s : steps) {
        Spread(s.spread);
        // The level is a running float sum and gets a tolerance. The camera value is a whole step
        // and is compared exactly.
        EXPECT_NEAR(zoom->CurrentCameraZoom(), s.level, 1e-4f) << "after spreading by " << s.spread;
        EXPECT_EQ(ar::Tracker::Get().zoom(), s.camera) << "after spreading by " << s.spread;
    }
}

// ---- Scale helpers --------------------------------------------------------------------------

class ScaleTest : public ::testing::Test {
protected:
    // The scale is set before the helper is added, so it counts as the scale the object was made
    // with, the one that ScaleIn later returns to.
    template <class T>
    T* Scaled(const Vector3& made) {
        GameObject* object = runtime.CreateGameObject("Scaled");
        object->transform()->localScale = made;
        auto* helper = object->AddComponent<T>();
        helper->tweenDuration = 0.5f;
        return helper;
    }
    // Runs one second in quarter steps, twice the half-second tween set by Scaled(), so the tween
    // is over whatever the easing.
    void Finish() {
        for (int i = 0; i < 4; ++i) runtime.Step(0.25);
    }
    Runtime runtime;
};

struct Scale2DCase {
    Axes axis;
    Vector3 zeroed;  // from a made scale of (2, 3, 4)
};

class ScaleModel2DAxes : public ScaleTest, public ::testing::WithParamInterface<Scale2DCase> {};

TEST_P(ScaleModel2DAxes, ScaleInJumpsTheNamedAxesToZeroAndGrowsThemBackAndScaleOutShrinksOnlyThem) {
    const Scale2DCase& c = GetParam();
    auto* helper = Scaled<ScaleModel2D>({2, 3, 4});
    helper->axis = c.axis;
    helper->ScaleIn();
    // No step has run since ScaleIn, so the jump to zero must happen inside the call and not on
    // the first frame of the tween.
    ExpectNear(helper->transform()->localScale, c.zeroed);
    Finish();
    ExpectNear(helper->transform()->localScale, {2, 3, 4});

    helper->ScaleOut();
    Finish();
    ExpectNear(helper->transform()->localScale, c.zeroed);
    // Shrinking leaves the object active, even for XYZ where its scale is zero on each axis.
    EXPECT_TRUE(helper->gameObject()->activeSelf());

    helper->ScaleInIdentity();
    Finish();
    // The identity variant grows the named axes to 1 instead of the made scale and leaves the
    // rest. For XZ the zeroed (0, 3, 0) becomes (1, 3, 1).
    ExpectNear(helper->transform()->localScale, WithAxes(c.zeroed, Vector3::one, c.axis));
}

INSTANTIATE_TEST_SUITE_P(EveryAxis, ScaleModel2DAxes,
                         ::testing::Values(Scale2DCase{Axes::X, {0, 3, 4}}, Scale2DCase{Axes::Y, {2, 0, 4}},
                                           Scale2DCase{Axes::Z, {2, 3, 0}}, Scale2DCase{Axes::XZ, {0, 3, 0}},
                                           Scale2DCase{Axes::XY, {0, 0, 4}}, Scale2DCase{Axes::YZ, {2, 0, 0}},
                                           Scale2DCase{Axes::XYZ, {0, 0, 0}}));

struct Scale1DCase {
    ScaleModel1D::Axis axis;
    Vector3 zeroed;  // from a scale changed to (5, 6, 7) after making it at (2, 3, 4)
};

class ScaleModel1DAxes : public ScaleTest, public ::testing::WithParamInterface<Scale1DCase> {};

// For y, (5, 6, 7) becomes (5, 0, 7): the other axes keep their changed values. ScaleIn then
// brings back the made scale on the unnamed axes as well, so x and z go from 5 and 7 to 2 and 4.
TEST_P(ScaleModel1DAxes, ZeroOutKeepsTheChangedScaleOfTheOtherAxesAndScaleInReturnsToTheMadeScale) {
    const Scale1DCase& c = GetParam();
    auto* helper = Scaled<ScaleModel1D>({2, 3, 4});
    helper->axis = c.axis;
    helper->transform()->localScale = {5, 6, 7};
    helper->ZeroOutModel();
    ExpectNear(helper->transform()->localScale, c.zeroed);
    helper->ScaleIn();
    // The tween's id is kept so the second call can be told apart from the first: a new id means a
    // new tween took over.
    const int first = helper->scaleTween();
    helper->ScaleIn();  // restarts: the running tween is cancelled
    EXPECT_NE(helper->scaleTween(), first);
    Finish();
    ExpectNear(helper->transform()->localScale, {2, 3, 4});
}

INSTANTIATE_TEST_SUITE_P(EveryAxis, ScaleModel1DAxes,
                         ::testing::Values(Scale1DCase{ScaleModel1D::Axis::x, {0, 6, 7}},
                                           Scale1DCase{ScaleModel1D::Axis::y, {5, 0, 7}},
                                           Scale1DCase{ScaleModel1D::Axis::z, {5, 6, 0}}));

// Here the two helpers differ. With XZ named, y returns from the changed 6 to the made 3, where
// the one-axis helper would have left it at 6.
TEST_F(ScaleTest, ZeroOutOfTheTwoAxisHelperPutsTheMadeScaleBackOnTheOtherAxes) {
    auto* helper = Scaled<ScaleModel2D>({2, 3, 4});
    helper->axis = Axes::XZ;
    helper->transform()->localScale = {5, 6, 7};
    helper->ZeroOutModel();
    ExpectNear(helper->transform()->localScale, {0, 3, 0});
}

// The helper is added while the object is inactive, and ScaleIn has to work all the same. The made
// scale must be taken before y is zeroed; taken afterwards, the tween would have 0 as its goal and
// y would never get back to 3.
TEST_F(ScaleTest, AnObjectFirstActivatedByScaleInGrowsToTheScaleItWasMadeWith) {
    GameObject* object = runtime.CreateGameObject("Hidden");
    object->SetActive(false);
    object->transform()->localScale = {2, 3, 4};
    auto* one = object->AddComponent<ScaleModel1D>();
    one->axis = ScaleModel1D::Axis::y;
    one->tweenDuration = 0.5f;
    one->ScaleIn();
    Finish();
    ExpectNear(object->transform()->localScale, {2, 3, 4});
}

// ---- Spins, reset, alignment ---------------------------------------------------------------

TEST(SpinTest, EachSpinTurnsAtItsRateAboutItsAxes) {
    Runtime runtime;
    // Sets the starting angles before a spin component is added, so the component finds the object
    // already turned.
    auto spinner = [&](const Vector3& euler) {
        GameObject* o = runtime.CreateGameObject("Spinner");
        o->transform()->SetEulerAngles(euler);
        return o;
    };
    // Keeps its default rate. Four steps of a quarter second make one second, and the expected y
    // of 100 fixes that default at 100 degrees a second, with the starting x of 20 kept.
    auto* rotate = spinner({20, 0, 0})->AddComponent<Rotate>();
    auto* rotation = spinner({0, 0, 0})->AddComponent<Rotation>();
    rotation->speed = 10.f;
    rotation->direction = {1, 0, 0};
    auto* local = spinner({0, 0, 90})->AddComponent<SimpleRotate>();
    local->rotateValue = {0, 40, 0};
    auto* world = spinner({0, 0, 90})->AddComponent<SimpleRotate>();
    world->rotateValue = {0, 40, 0};
    world->space = SimpleRotate::Space::World;

    for (int i = 0; i < 2; ++i) runtime.Step(0.25);
    // Shows that Rotate writes angles from its own running total. If it added to the transform's
    // current angles, the end would be (0, 50, 0) instead of (20, 100, 0).
    rotate->transform()->SetEulerAngles({0, 0, 0});  // overwritten next frame
    for (int i = 0; i < 2; ++i) runtime.Step(0.25);

    ExpectNear(rotate->transform()->eulerAngles(), {20, 100, 0}, 1e-2f);
    ExpectNear(rotation->transform()->eulerAngles(), {10, 0, 0}, 1e-2f);
    // 40 degrees about its own up (tipped onto the world's -x) and about the world's up.
    const Quaternion tipped = Quaternion::Euler({0, 0, 90});
    // The order of the product tells the two spaces apart: a turn on the right is about the
    // object's own axes, one on the left about the world's. Rotations are compared by the angle
    // between them, since the same rotation can have several sets of Euler angles.
    EXPECT_LT(Quaternion::Angle(local->transform()->rotation(), tipped * Quaternion::Euler({0, 40, 0})), 0.05f);
    EXPECT_LT(Quaternion::Angle(world->transform()->rotation(), Quaternion::Euler({0, 40, 0}) * tipped), 0.05f);
}

TEST(ResetPositionTest, PutsTheObjectBackWhereItStartedInTheWorld) {
    Runtime runtime;
    GameObject* parent = runtime.CreateGameObject("Parent");
    parent->transform()->localPosition = {1, 0, 0};
    GameObject* object = runtime.CreateGameObject("Ball");
    object->transform()->SetParent(parent->transform(), false);
    object->transform()->localPosition = {0, 2, 0};
    auto* reset = object->AddComponent<ResetPosition>();
    // Gives the component a frame to start up before the parent moves.
    runtime.Step(0.1);
    parent->transform()->localPosition = {5, 5, 5};
    reset->ResetTransformPosition();
    // The start in the world is (1, 0, 0) + (0, 2, 0). Moving the parent carries the ball to (5,
    // 7, 5), so putting back the local position would leave it there; only the stored world
    // position gives (1, 2, 0).
    ExpectNear(object->transform()->position(), {1, 2, 0});
}

struct AlignCase {
    Axes axis;
    Vector3 aligned;  // the object at (1, 2, 3), the target at (7, 8, 9)
};

class AlignObjectAxes : public ::testing::TestWithParam<AlignCase> {};

// Neither object has a parent, so the local positions set here are also world positions. AlignAxis
// is called directly with the axes as its argument and acts at once, without a frame.
TEST_P(AlignObjectAxes, CopiesTheNamedComponentsOfTheTargetsPosition) {
    Runtime runtime;
    GameObject* target = runtime.CreateGameObject("Target");
    target->transform()->localPosition = {7, 8, 9};
    GameObject* object = runtime.CreateGameObject("Panel");
    object->transform()->localPosition = {1, 2, 3};
    auto* align = object->AddComponent<AlignObject>();
    align->target = target->transform();
    align->AlignAxis(GetParam().axis);
    ExpectNear(object->transform()->position(), GetParam().aligned);
}

INSTANTIATE_TEST_SUITE_P(EveryAxis, AlignObjectAxes,
                         ::testing::Values(AlignCase{Axes::X, {7, 2, 3}}, AlignCase{Axes::Y, {1, 8, 3}},
                                           AlignCase{Axes::Z, {1, 2, 9}}, AlignCase{Axes::XZ, {7, 2, 9}},
                                           AlignCase{Axes::XY, {7, 8, 3}}, AlignCase{Axes::YZ, {1, 8, 9}},
                                           AlignCase{Axes::XYZ, {7, 8, 9}}));

TEST(AlignObjectTest, LogsWhereItStartsAndMovesOnlyWhileMoveIsSet) {
    Runtime runtime;
    GameObject* target = runtime.CreateGameObject("Target");
    target->transform()->localPosition = {7, 8, 9};
    GameObject* object = runtime.CreateGameObject("Panel");
    object->transform()->localPosition = {1, 2, 3};
    auto* align = object->AddComponent<AlignObject>();
    align->target = target->transform();
    // Six seconds of frames with the target set but move left unset: the panel must stay put, and
    // its starting position must be logged once, not on each frame.
    for (int i = 0; i < 12; ++i) runtime.Step(0.5);
    ExpectNear(object->transform()->position(), {1, 2, 3});
    int logged = 0;
    // Each comparison adds 0 or 1, so the sum counts the lines whose whole text matches.
    for (const LogLine& line : runtime.log().Lines()) logged += line.text == "Panel Position is: (1, 2, 3)";
    EXPECT_EQ(logged, 1);

    // With move set, the component reads its own axis field during the frame. One step is enough
    // for x and y to take the target's 7 and 8, while z keeps its 3.
    align->move = true;
    align->axis = Axes::XY;
    runtime.Step(0.5);
    ExpectNear(object->transform()->position(), {7, 8, 3});
}

}  // namespace
}  // namespace lp
