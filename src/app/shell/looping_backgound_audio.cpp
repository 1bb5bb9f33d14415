/*
 * Ties a named sound to the page it sits under. Awake subscribes to the page handler's
 * TrackingLost event, whose callback calls StopAudio, and OnDestroy removes that subscription
 * using the stored lost_. Nothing here starts the sound by itself; PlayAudio has to be called.
 */
#include "app/shell/looping_backgound_audio.h"

#include "app/ar/extended_trackable_event_handler.h"
#include "platform/engine/registry.h"
#include "platform/media/audio_manager.h"

namespace lp {

void LoopingBackgoundAudio::Awake() {
    trackableHandler_ = Ref<ExtendedTrackableEventHandler>(GetComponentInParent<ExtendedTrackableEventHandler>());
    if (ExtendedTrackableEventHandler* page = trackableHandler_.get())
        lost_ = page->TrackingLost.Subscribe([self = Ref<LoopingBackgoundAudio>(this)] {
            // The callback holds a Ref instead of a bare `this`, so a call after the component is
            // gone does nothing.
            if (self) self->StopAudio();
        });
}

void LoopingBackgoundAudio::OnDestroy() {
    // Skipped when Awake found no handler, as there is then no subscription to remove.
    if (ExtendedTrackableEventHandler* page = trackableHandler_.get()) page->TrackingLost.Unsubscribe(lost_);
}

void LoopingBackgoundAudio::PlayAudio() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(audioName);
}

void LoopingBackgoundAudio::StopAudio() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Stop(audioName, fadeOutTime);
}

namespace {
[[maybe_unused]] const auto registration = Register<LoopingBackgoundAudio>("LoopingBackgoundAudio")
    .About("A page's background sound: PlayAudio starts it, losing the page fades it out")
    .Field("audioName", &LoopingBackgoundAudio::audioName)
        .About("the audio item it plays").Naming(NameOf::AudioItem)
    .Field("fadeOutTime", &LoopingBackgoundAudio::fadeOutTime)
        .About("seconds the sound fades out over when the page is lost")
    .Op("PlayAudio", &LoopingBackgoundAudio::PlayAudio)
    .Op("StopAudio", &LoopingBackgoundAudio::StopAudio);
}  // namespace

}  // namespace lp
