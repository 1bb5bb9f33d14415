/*
 * Shows a planet by growing it from nothing while a coroutine turns it a little each frame.
 * Turning the page off and losing it both end that coroutine and hide the model; a reset does the
 * same and then starts afresh.
 */
#include "app/ar/experiences/planet_experience.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/tween/tweens.h"

namespace lp {

void PlanetExperience::TurnOnExperienceBehavior() {
    // Starts even with no planet assigned: Spin tests the reference on each pass.
    StartCoroutine(Spin());
    Transform* model = planet.get();
    if (!model) return;
    // Whatever scale it has now: a turn-on during a scale-in grows it only that far.
    const Vector3 scale = model->localScale;
    // The target scale has to be read before this line overwrites it.
    model->localScale = Vector3::zero;
    model->gameObject()->SetActive(true);
    Tweens::Get().Scale(model->gameObject(), scale, tweenDuration).SetEase(Ease::OutBack);
}

void PlanetExperience::ResetExperienceBehavior() {
    // Ends the running Spin first; a second one beside it would double the speed.
    TurnOffExperienceBehavior();
    TurnOnExperienceBehavior();
}

void PlanetExperience::Hide() {
    StopAllCoroutines();
    if (Transform* model = planet.get()) model->gameObject()->SetActive(false);
}

Routine PlanetExperience::Spin() {
    for (;;) {
        co_await EndOfFrame();
        // With dayLength 10 and a frame of 0.02 seconds this is 36 * 0.02 = 0.72 degrees, a full
        // turn in 10 seconds. dayLength is a divisor and must not be zero.
        if (Transform* model = planet.get())
            model->Rotate({0.f, 360.f / dayLength * Runtime::Current().time().deltaTime, 0.f});
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<PlanetExperience>("PlanetExperience")
    .About("A planet that scales in with the page and turns about its up axis")
    .Base<PageExperience>()
    .Field("planet", &PlanetExperience::planet)
        .About("the planet model")
    .Field("dayLength", &PlanetExperience::dayLength)
        .About("seconds of one full turn about its up axis")
    .Field("tweenDuration", &PlanetExperience::tweenDuration)
        .About("seconds of its scale-in");
}  // namespace

}  // namespace lp
