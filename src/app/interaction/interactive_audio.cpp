/*
 * A click marks the item busy, hides the reticle and runs Play, which starts the sound, waits for
 * it to end and returns the item to idle through TurnOffAudio. Losing the page takes the same way
 * out. `audioPlaying_` is the busy state they share.
 */
#include "app/interaction/interactive_audio.h"

#include "app/interaction/media_item_hosts.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {

void InteractiveAudio::BindPageExperience() {
    pageExperience = GetComponentInParent<AudioItemHost>();
    TakeOutline();
}

void InteractiveAudio::ClickedBehavior() {
    if (audioPlaying_) return;
    AudioItemHost* control = audioExperience_.get();
    // Has to come before Play is started: an item's TurnOffAudio stops every routine of the shared
    // scheduler, and would end the new one too.
    if (control) control->TurnOffCurrentAudio();
    audioPlaying_ = true;
    if (control) control->ManageAudioParticles(false);
    SetIsTriggered(true);
    GazeReticle::ToggleInstance(false);
    RoutineScheduler::Get().Run(Play());
}

Routine InteractiveAudio::Play() {
    const Ref<InteractiveAudio> self(this);
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayAttached(audioID, transform());
    // A name the manager does not play ends at the first check: the item is idle again, silent.
    co_await WaitWhile([self] {
        // The manager is looked up afresh at each check, and the wait also ends if the item or the
        // manager has gone.
        const AudioManager* audio = AudioManager::Instance();
        return self && audio && audio->IsPlaying(self->audioID);
    });
    // The scheduler is not tied to this component, so the item may be gone by now; no member may
    // be touched before this check.
    if (!self) co_return;
    if (GameObject* idle = outline.get()) idle->SetActive(true);
    audioPlaying_ = false;
    if (GazeReticle* reticle = GazeReticle::instance()) {
        reticle->ToggleOnOff(true);
        // While the gaze is still on the item, the reticle keeps its previous interaction.
        if (!isHovering) reticle->SetPreviousGazeInteraction(nullptr);
    }
    // Stays last, because it calls StopAll on the scheduler this routine itself runs on.
    TurnOffAudio();
}

void InteractiveAudio::TurnOffAudio() {
    SetIsTriggered(false);
    audioPlaying_ = false;
    RoutineScheduler::Get().StopAll();
    if (AudioManager* audio = AudioManager::Instance()) audio->Stop(audioID);
    if (GameObject* idle = outline.get()) {
        idle->SetActive(true);
        if (AudioItemHost* control = audioExperience_.get()) control->ManageAudioParticles(true);
    }
}

void InteractiveAudio::TargetLost() {
    TurnOffAudio();
    gameObject()->SetActive(false);
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveAudio>("InteractiveAudio")
    .About("A sound icon of an AudioExperience: plays its audio item from where it stands when chosen")
    .Base<InteractiveItem>()
    .Within<AudioItemHost>()
    .Field("audioID", &InteractiveAudio::audioID)
        .About("the audio item it plays").Naming(NameOf::AudioItem)
    .StateProperty("audioPlaying", [](const InteractiveAudio& a) { return a.audioPlaying(); })
    .Op("SetAudioControl", &InteractiveAudio::SetAudioControl)
    .Op("TurnOffAudio", &InteractiveAudio::TurnOffAudio);
}  // namespace

}  // namespace lp
