// Planets, the solar system, the terrain and the globe: spin and orbit rates per frame, the
// order the system's entries and pivots go in, routines adding up, the terrain timeline paused
// by a loss and restarted by a reset, the ambient volume ramp, and the globe's figures hidden
// with the animals still to come stopped.
#include <gtest/gtest.h>

#include "app/ar/experiences/globe_environment_popup.h"
#include "app/ar/experiences/planet_experience.h"
#include "app/ar/experiences/planet_rotation.h"
#include "app/ar/experiences/solar_system_experience.h"
#include "app/ar/experiences/topography_experience.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"
#include "support/media_files.h"
#include "support/temp_content.h"

namespace lp {
namespace {

// Fifty frames make one second; the frame counts and expected angles below are worked out from
// this.
constexpr double kFrame = 0.02;

// The y angle of a transform turned only about its own up axis, 0..360.
float Yaw(const Transform& t) { return t.localEulerAngles().y; }

// Base for the planet, terrain and globe tests. It builds objects in code and leaves the first
// runtime.Step to the caller, so that fields can be set before any frame runs.
class PlanetPages : public ::testing::Test {
protected:
    PlanetPages() : runtime(RuntimeOptions{content.root(), content.data()}) {}
    // Counts frames instead of seconds, so that no rounding of time can add or drop a step.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) runtime.Step(kFrame);
    }
    // Without a parent the object stays where the runtime creates it, apart from the others.
    GameObject* Object(const std::string& name, Transform* parent = nullptr) {
        GameObject* object = runtime.CreateGameObject(name);
        if (parent) object->transform()->SetParent(parent, false);
        return object;
    }
    template <class T>
    T* Experience(const std::string& name) {
        return Object(name)->AddComponent<T>();
    }

    // Declared before runtime, whose options are read from it in the constructor.
    test::TempContent content;
    Runtime runtime;
};

TEST_F(PlanetPages, APlanetWithADayOfTenSecondsTurns36DegreesASecondAndHidesWhenLost) {
    auto* page = Experience<PlanetExperience>("Planet");
    GameObject* planet = Object("Earth");
    // A scale other than one, so that the check after the tween tells a return to the authored
    // size from a plain growth to one.
    planet->transform()->localScale = {2, 2, 2};
    page->planet = planet->transform();
    page->dayLength = 10;
    page->tweenDuration = 0.5f;
    runtime.Step(kFrame);
    page->TurnOnExperience();
    // No frame has run since the page was turned on, so the planet must drop to nothing within the
    // call, or it would flash at full size.
    EXPECT_EQ(planet->transform()->localScale, Vector3::zero);
    // One turn in 10 s is 360 / 10 = 36 degrees in these 50 frames, and the 0.5 s scale tween is
    // over as well.
    Run(50);  // one second
    EXPECT_NEAR(Yaw(*planet->transform()), 36.f, 0.01f);
    EXPECT_NEAR(planet->transform()->localScale.x, 2.f, 1e-5f) << "scaled back in";
    page->TargetLost();
    EXPECT_FALSE(planet->activeSelf());
    // Made active again so that a spin still running would be free to turn it; the angle must
    // nevertheless stay at 36.
    planet->SetActive(true);
    Run(10);
    EXPECT_NEAR(Yaw(*planet->transform()), 36.f, 0.01f) << "the spin stopped with the loss";
}

// Builds a system of three planets as pivot, holder and planet, one below the other: the pivot
// turns for the orbit, the holder carries the tilt and the planet spins. Each level can therefore
// be read on its own.
class SolarSystem : public PlanetPages {
protected:
    // Three planets; entry i orbits on pivot i and spins once per `dayLength` seconds.
    SolarSystemExperience* Build(float orbitSpeed) {
        auto* page = Experience<SolarSystemExperience>("Solar");
        system = Object("System");
        page->SolarSystem = system;
        page->orbitSpeed = orbitSpeed;
        for (int i = 0; i < 3; ++i) {
            // Pivots are added to the system in entry order, and the page matches entry to pivot
            // by that place alone, since no field of the entry names its pivot.
            GameObject* pivot = Object("Pivot" + std::to_string(i), system->transform());
            GameObject* holder = Object("Holder" + std::to_string(i), pivot->transform());
            GameObject* planet = Object("Planet" + std::to_string(i), holder->transform());
            PlanetData entry;
            entry.planetHolder = holder->transform();
            entry.planet = planet;
            entry.tweenDuration = 0.2f;
            // The expected orbit is 360 / daysPerOrbit degrees a second at speed 1: 360 / 10 = 36
            // for the first entry. The length of a day does not enter into it.
            entry.daysPerOrbit = 10.f * static_cast<float>(i + 1);  // 36, 18, 12 degrees a second
            entry.dayLength = 4.f;                                   // 90 degrees a second
            entry.axisTilt = 10.f * static_cast<float>(i);
            page->planetData.push_back(entry);
        }
        // One frame passes so that the page is awake and started before a caller turns it on.
        runtime.Step(kFrame);
        return page;
    }
    // Relies on Build adding nothing but pivots directly below the system; another child placed
    // before them would shift the index.
    Transform* Pivot(int i) const { return system->transform()->GetChild(i); }
    // Set anew by each Build, so a test that builds more than once must destroy the old system
    // before building the next.
    GameObject* system = nullptr;
};

TEST_F(SolarSystem, EachEntryOrbitsOnThePivotOfItsPlaceAndSpinsTiltedAtItsRate) {
    auto* page = Build(1.f);
    page->TurnOnExperience();
    Run(50);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // After one second the pivots stand at 36, 18 and 12 degrees.
        EXPECT_NEAR(Yaw(*Pivot(i)), 36.f / static_cast<float>(i + 1), 0.01f);
        const PlanetData& entry = page->planetData[static_cast<size_t>(i)];
        EXPECT_NEAR(entry.planetHolder->eulerAngles().z, entry.axisTilt, 0.01f) << "world tilt, whatever the orbit";
        // The yaw is local to the holder, so neither the tilt nor the orbit shows in it: 360 / 4 =
        // 90 degrees in the second.
        EXPECT_NEAR(Yaw(*entry.planet->transform()), 90.f, 0.01f);
    }
}

// Turning the page on starts one set of routines and each StartRevolution adds another that turns
// the same transforms, so the factor is orbitSpeed times one plus the extra calls. The last case
// gives 1 * (1 + 2) = 3.
TEST_F(SolarSystem, SpeedAndExtraRevolutionsMultiplyTheRates) {
    struct Case {
        float orbitSpeed;
        int extraRevolutions;
        float factor;
    } cases[] = {{2.f, 0, 2.f}, {1.f, 1, 2.f}, {1.f, 2, 3.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.orbitSpeed << ", +" << c.extraRevolutions);
        auto* page = Build(c.orbitSpeed);
        page->TurnOnExperience();
        for (int i = 0; i < c.extraRevolutions; ++i) page->StartRevolution();
        // In half a second the first pivot turns 18 degrees and its planet 45, times the factor.
        // The largest results, 54 and 135, stay below a full turn, so the yaw does not wrap.
        Run(25);  // half a second
        EXPECT_NEAR(Yaw(*Pivot(0)), 18.f * c.factor, 0.01f);
        EXPECT_NEAR(Yaw(*page->planetData[0].planet->transform()), 45.f * c.factor, 0.01f);
        page->TargetLost();
        // Page and system are separate roots, so both have to go before the next round builds
        // objects with the same names; the step after them lets a frame pass in between.
        runtime.Destroy(page->gameObject());
        runtime.Destroy(system);
        runtime.Step(kFrame);
    }
}

TEST_F(SolarSystem, CompanionsScaleInAfterTheirPlanetAndALossHidesTheSystemAgainNextFrame) {
    auto* page = Build(1.f);
    // Hung below the second planet, so it is scaled by its parent as well; the checks read its
    // local scale alone.
    GameObject* moon = Object("Moon", page->planetData[1].planet->transform());
    moon->transform()->localScale = {0.5f, 0.5f, 0.5f};
    page->planetData[1].secondaryPlanet = moon;
    page->planetData[1].showSecondaryObject = 0.3f;
    // Clears only the entry's reference; the planet object itself stays in the scene. The
    // remaining entries must still come in.
    page->planetData[2].planet.reset();  // a missing planet is skipped
    page->TurnOnExperience();
    Run(10);  // 0.2 s: the planets are in
    EXPECT_NEAR(page->planetData[1].planet->transform()->localScale.x, 1.f, 1e-5f);
    // The planet takes 0.2 s and the delay 0.3 s, so growth starts at 0.5 s; at 0.6 s half of the
    // 0.2 s tween is done, giving 0.25 of 0.5. Were the delay counted from turning on, the moon
    // would be full size by now.
    Run(20);  // 0.6 s: its delay is over, its growth from nothing half done
    EXPECT_NEAR(moon->transform()->localScale.x, 0.25f, 0.03f);
    Run(10);
    EXPECT_NEAR(moon->transform()->localScale.x, 0.5f, 1e-5f);

    page->TargetLost();
    EXPECT_FALSE(system->activeSelf());
    // A single hiding in TargetLost would leave the system visible after this, so the last check
    // depends on the second one a frame later.
    system->SetActive(true);  // authored content turning it on within the frame
    runtime.Step(kFrame);
    runtime.Step(kFrame);
    EXPECT_FALSE(system->activeSelf());
}

// A terrain page with a looping ambience, a one-shot sound and a 10 s timeline. The constructor
// wires all of it before the first frame, then runs that frame.
class Terrain : public PlanetPages {
protected:
    Terrain() {
        test::UseDummyAudioUnlessSet();
        // One 2 s tone serves both items; Wind is heard for longer only because its item loops.
        test::MakeTone(content.root() / "audio" / "wind.wav", 2.0, test::SoundFormat::Wav);
        content.Write("audio.json", R"({ "items": [
            { "name": "Wind", "clip": { "asset": "audio/wind.wav" }, "volume": 0.8, "loop": true },
            { "name": "Ding", "clip": { "asset": "audio/wind.wav" } } ] })");
        audio = Object("Audio")->AddComponent<AudioManager>();
        audio->LoadAudioData("audio.json");
        page = Experience<TopographyExperience>("Terrain");
        page->ambiance = "Wind";
        page->ding = "Ding";
        page->changeTime = 0.5f;
        terrain = Object("Model");
        page->models = {terrain->transform()};
        director = page->gameObject()->AddComponent<PlayableDirector>();
        // The director sits on the page's own object, which is active from the start, so it must
        // be told not to play before the first step.
        director->playOnAwake = false;
        auto timeline = std::make_shared<TimelineAsset>();
        // Longer than all the frames the tests run, so the timeline cannot end by itself and blur
        // a pause or a restart.
        timeline->duration = 10;
        director->SetPlayableAsset(timeline);
        page->experience = director;
        runtime.Step(kFrame);
    }
    AudioManager* audio;
    TopographyExperience* page;
    GameObject* terrain;
    PlayableDirector* director;
};

TEST_F(Terrain, ALossPausesTheTimelineWhichResumesWhenFoundAndAResetStartsItOver) {
    page->TurnOnExperience();
    page->PlayAmbiance();
    // An endless routine that has nothing to do with the page, kept as a witness of what the loss
    // stops. The lambda captures nothing, and must not: the temporary closure is gone after this
    // statement while the coroutine lives on.
    RoutineHandle other = RoutineScheduler::Get().Run([]() -> Routine {
        for (;;) co_await NextFrame();
    }());
    Run(50);
    const double atLoss = director->time();
    // One second was run; 0.9 leaves room for a timeline that starts a few frames late.
    EXPECT_GT(atLoss, 0.9);
    page->TargetLost();
    EXPECT_FALSE(terrain->activeSelf());
    EXPECT_FALSE(audio->IsPlaying("Wind")) << "every sound stops at once";
    EXPECT_FALSE(RoutineScheduler::Get().IsRunning(other)) << "the shared scheduler is stopped whole";
    // 0.4 s pass while the page is lost, time that the paused timeline must not count.
    Run(20);
    page->TurnOnExperience();  // found again after its intro
    EXPECT_TRUE(terrain->activeSelf());
    // Read before another frame runs, so the time has to match almost exactly.
    EXPECT_NEAR(director->time(), atLoss, 1e-9) << "resumes where it paused";
    Run(5);
    EXPECT_GT(director->time(), atLoss);
    page->ResetExperience();
    EXPECT_TRUE(director->isPlaying());
    // No frame follows the reset either, so a timeline that merely kept playing would still show
    // more than a second.
    EXPECT_LT(director->time(), 1e-9) << "a reset stops it, so it plays from the start";
}

TEST_F(Terrain, TheAmbienceVolumeRampsLinearlyOverTheChangeTime) {
    page->PlayAmbiance();
    EXPECT_TRUE(audio->IsPlaying("Wind"));
    page->ChangeAmbianceVolume(0.2f);
    // From 0.8 to 0.2 over 0.5 s, a step each frame.
    int run = 0;
    // The counts are totals, so each round runs only the difference: 6, then 7, then 12 frames.
    for (int frames : {6, 13, 25}) {
        Run(frames - run);
        run = frames;
        // Six frames are 0.12 s, so t is 0.24 and the volume 0.8 - 0.144 = 0.656. At 25 frames t
        // is 1, and min keeps rounding from taking it past the target of 0.2.
        const float t = std::min(1.f, static_cast<float>(frames) * static_cast<float>(kFrame) / 0.5f);
        EXPECT_NEAR(audio->GetItem("Wind")->volume, 0.8f - 0.6f * t, 1e-4f) << frames << " frames";
    }
    page->Ding(1.5f);
    EXPECT_TRUE(audio->IsPlaying("Ding"));
}

TEST_F(PlanetPages, LosingTheGlobeHalfwayThroughTheAnimalsHidesAllAndStopsTheRest) {
    auto* globe = Object("Globe")->AddComponent<GlobeEnvironmentPopup>();
    GameObject* nature = Object("Nature");
    GameObject* animals = Object("Animals");
    globe->natureParent = nature->transform();
    globe->animalParent = animals->transform();
    // The animals are due one by one at 0.5, 1.0, 1.5 and 2.0 s.
    globe->animalDelayTime = 0.5f;
    std::vector<GameObject*> figures;
    for (int i = 0; i < 2; ++i) Object("Tree" + std::to_string(i), nature->transform())->SetActive(false);
    for (int i = 0; i < 4; ++i) {
        figures.push_back(Object("Animal" + std::to_string(i), animals->transform()));
        figures.back()->SetActive(false);
    }
    runtime.Step(kFrame);
    globe->ShowNature();
    for (Transform* tree : nature->transform()->children()) EXPECT_TRUE(tree->gameObject()->activeSelf());
    globe->ShowAnimals();
    // 24 frames are 0.48 s, just short of the first delay.
    Run(24);
    EXPECT_FALSE(figures[0]->activeSelf()) << "the first waits one delay";
    Run(28);  // 1.04 s
    EXPECT_TRUE(figures[0]->activeSelf());
    EXPECT_TRUE(figures[1]->activeSelf());
    EXPECT_FALSE(figures[2]->activeSelf());
    globe->TrackingLost();
    // Two further seconds cover the moments at which the last two animals would have appeared, so
    // a routine left running would be caught.
    Run(100);
    for (GameObject* figure : figures) EXPECT_FALSE(figure->activeSelf()) << figure->name;
    for (Transform* tree : nature->transform()->children()) EXPECT_FALSE(tree->gameObject()->activeSelf());
}

TEST_F(PlanetPages, PlanetRotationStopsAtTheNextFrameWhenDisabledAndStartsAgainWhenEnabled) {
    auto* spin = Object("Moon")->AddComponent<PlanetRotation>();
    spin->DegreesPerFrame = 50.f;
    Run(10);
    const float turned = Yaw(*spin->transform());
    // 50 times the 0.2 s run gives 10 degrees, so the field works as degrees a second whatever its
    // name says. One frame is worth 1 degree, and 1.1 allows one frame more or less.
    EXPECT_NEAR(turned, 10.f, 1.1f);
    spin->SetEnabled(false);
    // The flag drops within the call, before another frame runs.
    EXPECT_FALSE(spin->rotating);
    Run(10);
    EXPECT_NEAR(Yaw(*spin->transform()), turned, 1e-4f);
    spin->SetEnabled(true);
    Run(10);
    // Ten further degrees on top of the old angle: enabling carries on from where the spin
    // stopped, and with one routine, not two.
    EXPECT_NEAR(Yaw(*spin->transform()), turned + 10.f, 1.1f);
}

}  // namespace
}  // namespace lp
