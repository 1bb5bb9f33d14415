/*
 * Grows a set of planets from nothing and then moves them every frame, each circling with its
 * pivot and turning on its own axis. Turning the page on starts both the growth and one orbit
 * coroutine; losing the page stops the coroutines and hides the whole system. The order of
 * planetData matters, because an entry's index also selects its pivot among the system's children.
 */
#include "app/ar/experiences/solar_system_experience.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/tween/tweens.h"

namespace lp {

void SolarSystemExperience::PlayPop() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(popInSound);
}

void SolarSystemExperience::StartRevolution() { StartCoroutine(Orbit()); }

void SolarSystemExperience::TurnOnExperienceBehavior() {
    ScaleIn();
    StartRevolution();
}

void SolarSystemExperience::TargetLostBehavior() {
    // Ends every orbit coroutine, including those added through StartRevolution.
    StopAllCoroutines();
    if (GameObject* system = SolarSystem.get()) system->SetActive(false);
    // Authored content may switch it on again within the frame.
    RoutineScheduler::Get().Run([](Ref<GameObject> system) -> Routine {
        // The reference is a parameter, not a capture: a coroutine keeps its parameters across the
        // wait, while captures would go with the temporary lambda. It is tested again afterwards
        // because the object may be gone by then.
        co_await NextFrame();
        if (GameObject* root = system.get()) root->SetActive(false);
    }(SolarSystem));
}

void SolarSystemExperience::ScaleIn() {
    for (const PlanetData& entry : planetData) {
        GameObject* planet = entry.planet.get();
        if (!planet) continue;
        // The size to grow to is whatever the planet has now, so it is read before the next line
        // sets it to zero.
        const Vector3 scale = planet->transform()->localScale;
        planet->transform()->localScale = Vector3::zero;
        Ref<GameObject> companion = entry.secondaryPlanet;
        const float duration = entry.tweenDuration, delay = entry.showSecondaryObject;
        // The callback holds its own copies, so it does not depend on the entry still being in
        // planetData. With a duration of 1 and a delay of 0.5, the companion starts growing 1.5
        // seconds after the planet does and is full size at 2.5.
        Tweens::Get().Scale(planet, scale, duration).SetEase(Ease::OutBack).SetOnComplete([companion, duration, delay] {
            GameObject* moon = companion.get();
            if (!moon) return;
            Tweens::Get().Scale(moon, Vector3::zero, moon->transform()->localScale, duration).SetDelay(delay);
        });
    }
}

Routine SolarSystemExperience::Orbit() {
    for (;;) {
        co_await EndOfFrame();
        // One time step serves all planets in this pass, so they keep their relative pace.
        const float t = Runtime::Current().time().deltaTime;
        for (size_t i = 0; i < planetData.size(); ++i) {
            const PlanetData& entry = planetData[i];
            // With orbitSpeed 2, daysPerOrbit 10 and a step of 0.02 seconds the pivot turns 2 * 36
            // * 0.02 = 1.44 degrees, once round in 5 seconds. daysPerOrbit and dayLength are
            // divisors and must not be zero. Where there is no pivot, the planet is still tilted
            // and turned.
            if (GameObject* system = SolarSystem.get())
                if (Transform* pivot = system->transform()->GetChild(static_cast<int>(i)))
                    pivot->Rotate({0.f, orbitSpeed * 360.f / entry.daysPerOrbit * t, 0.f});
            // Set outright, not added like the two turns around it, so the tilt does not grow with
            // frames or extra routines.
            if (Transform* holder = entry.planetHolder.get()) holder->SetRotation(Quaternion::Euler({0.f, 0.f, entry.axisTilt}));
            if (GameObject* planet = entry.planet.get())
                planet->transform()->Rotate({0.f, orbitSpeed * 360.f / entry.dayLength * t, 0.f});
        }
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<SolarSystemExperience>("SolarSystemExperience")
    .About("Planets that scale in, circle their pivots and turn, each at its own rate")
    .Base<PageExperience>()
    .Field("SolarSystem", &SolarSystemExperience::SolarSystem)
        .About("the system's root: its i-th child is the orbit pivot of the i-th planet (authored content shows it)")
    .Field("orbitSpeed", &SolarSystemExperience::orbitSpeed)
        .About("speed factor of every orbit and spin")
    .Field("popInSound", &SolarSystemExperience::popInSound)
        .About("the audio item PlayPop plays")
        .Naming(NameOf::AudioItem)
    .Field("planetData", &SolarSystemExperience::planetData)
        .About("one entry per planet, in the order of the pivots: planetHolder, planet, secondaryPlanet, "
               "showSecondaryObject, tweenDuration, daysPerOrbit, dayLength, axisTilt")
    .Op("PlayPop", &SolarSystemExperience::PlayPop)
        .About("plays popInSound")
    .Op("StartRevolution", &SolarSystemExperience::StartRevolution)
        .About("starts one more orbit routine: each one adds the same motion again");
}  // namespace

}  // namespace lp
