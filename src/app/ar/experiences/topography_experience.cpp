/*
 * Runs a terrain page from a timeline, with sound calls for an ambient loop, a pitched ding and
 * gradual volume changes. Turning on shows the models and plays the director. Turning off stops
 * the director and losing the page only pauses it; both then go through Silence, which ends
 * routines and sounds and hides the models.
 */
#include "app/ar/experiences/topography_experience.h"

#include "platform/engine/registry.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/tween/tweens.h"

namespace lp {

void TopographyExperience::PlayAmbiance() {
    AudioManager* audio = AudioManager::Instance();
    // The check keeps repeated calls from layering the loop over itself.
    if (audio && !audio->IsPlaying(ambiance)) audio->Play(ambiance);
}

void TopographyExperience::Ding(float pitch) {
    // The pitch is set on what Play returns, for the sound just started.
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(ding).SetPitch(pitch);
}

// Moves an audio item's volume from its present value to the given one. With changeTime 2, an item
// at 0.8 and a target of 0.2, it falls by 0.6 over 2 seconds. A call during an earlier change
// starts from the volume reached so far. Without a manager or a matching item nothing happens.
void TopographyExperience::VolumeOverTime(float volume, const std::string& audioItem) {
    AudioManager* audio = AudioManager::Instance();
    AudioItem* item = audio ? audio->GetItem(audioItem) : nullptr;
    if (!item) return;
    // The item is looked up again on every step: new audio data may have replaced it.
    Ref<AudioManager> manager(audio);
    // The name is copied into the callback, because the caller's string may be gone by a later
    // step; the manager is held by reference and tested for the same reason.
    Tweens::Get()
        .Value(gameObject(), item->volume, volume, changeTime)
        .SetOnUpdate([manager, name = audioItem](float value) {
            if (AudioManager* owner = manager.get())
                if (AudioItem* target = owner->GetItem(name)) target->volume = value;
        });
}

void TopographyExperience::TurnOnExperienceBehavior() {
    // Models are shown before the timeline starts, as Silence leaves them hidden.
    for (const Ref<Transform>& model : models)
        if (Transform* t = model.get()) t->gameObject()->SetActive(true);
    if (PlayableDirector* director = experience.get()) director->Play();
}

void TopographyExperience::TurnOffExperienceBehavior() {
    if (PlayableDirector* director = experience.get()) director->Stop();
    Silence();
}

void TopographyExperience::ResetExperienceBehavior() {
    // The off call stops the director, so the on call plays the timeline anew.
    TurnOffExperience();
    TurnOnExperience();
}

void TopographyExperience::TargetLostBehavior() {
    // Paused, not stopped, so the timeline keeps its place.
    if (PlayableDirector* director = experience.get()) director->Pause();
    Silence();
}

void TopographyExperience::Silence() {
    // Reaches every routine on the shared scheduler, not just this page's: a PlanetRotation spin
    // or the next-frame hiding of IntroExperience would end here too. The audio stop below is just
    // as wide.
    RoutineScheduler::Get().StopAll();
    if (AudioManager* audio = AudioManager::Instance()) audio->StopAll();
    for (const Ref<Transform>& model : models)
        if (Transform* t = model.get()) t->gameObject()->SetActive(false);
}

namespace {
[[maybe_unused]] const auto registration = Register<TopographyExperience>("TopographyExperience")
    .About("A terrain model run by a timeline, with an ambient sound; losing the page pauses the timeline")
    .Base<PageExperience>()
    .Field("ambiance", &TopographyExperience::ambiance)
        .About("the audio item of the ambient loop")
        .Naming(NameOf::AudioItem)
    .Field("ding", &TopographyExperience::ding)
        .About("the audio item Ding plays")
        .Naming(NameOf::AudioItem)
    .Field("changeTime", &TopographyExperience::changeTime)
        .About("seconds a change of the ambient volume takes")
    .Field("experience", &TopographyExperience::experience)
        .About("the PlayableDirector of the terrain timeline (none: no timeline)")
    .Op("PlayAmbiance", &TopographyExperience::PlayAmbiance)
        .About("plays the ambient loop unless it is playing")
    .Op("Ding", &TopographyExperience::Ding)
        .About("plays the ding at the given pitch")
    .Op("ChangeAmbianceVolume", &TopographyExperience::ChangeAmbianceVolume)
        .About("fades the ambient item's volume to the given value over changeTime seconds");
}  // namespace

}  // namespace lp
