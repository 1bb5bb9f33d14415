/*
 * Plays a narrated scene that, unless timeAfterVO is negative, starts over after the narration
 * until the back button leaves it. StartScene runs the steps in order: wait for the fade-in, show
 * the button, pause for timeBeforeVO, play the timeline, then leave AfterNarration waiting under
 * loop_. Back stops the timeline and that wait before it fades out to the AR scene.
 */
#include "app/vr/earth_vr.h"

#include "app/shell/screen_fade.h"
#include "app/vr/vr_back_button.h"
#include "app/vr/vr_scene_exit.h"
#include "platform/engine/registry.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/playable_director.h"

namespace lp {

void EarthVR::Start() { StartCoroutine(StartScene()); }

// StartScene does not call this; the sound starts when the op registered below is invoked.
void EarthVR::PlayAmbiance() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(ambiance);
}

// Waits out the scene's automatic fade-in before anything shows.
Routine EarthVR::StartScene() {
    director_ = Ref<PlayableDirector>(GetComponent<PlayableDirector>());
    const ScreenFade* fade = ScreenFade::Instance();
    // With timeBeforeFadeIn 1 and fadeTime 2 this waits 3 seconds; the check after it covers a
    // fade that is still running. With no ScreenFade the wait is 0.
    co_await WaitSeconds(fade ? fade->timeBeforeFadeIn + fade->fadeTime : 0.f);
    if (ScreenFadeRuns()) co_await WaitWhile(ScreenFadeRuns);
    if (VrBackButton* button = VrBackButton::instance()) button->ShowVRBackButton([self = Ref<EarthVR>(this)] {
        if (self) self->Back();
    });
    co_await WaitSeconds(timeBeforeVO);
    PlayableDirector* director = director_.get();
    if (!director) co_return;
    director->Play();
    loop_ = RoutineScheduler::Get().Run(AfterNarration(Ref<Component>(this), director_, timeAfterVO, ReplayScene));
}

void EarthVR::Back() {
    if (PlayableDirector* director = director_.get()) director->Stop();
    // Ends the pending replay, so it cannot restart the scene while the exit is under way.
    RoutineScheduler::Get().Stop(loop_);
    FadeOutToAR(*this, arScene);
}

namespace {
[[maybe_unused]] const auto registration = Register<EarthVR>("EarthVR")
    .About("Runs the Earth VR scene: after the fade-in shows the VR back button, plays the narration (the "
           "PlayableDirector on its object) and replays the scene after it")
    .Field("arScene", &EarthVR::arScene)
        .About("the AR scene the back button returns to").Naming(NameOf::Scene)
    .Field("timeBeforeVO", &EarthVR::timeBeforeVO)
        .About("seconds between showing the back button and starting the narration")
    .Field("ambiance", &EarthVR::ambiance)
        .About("the background sound PlayAmbiance plays").Naming(NameOf::AudioItem)
    .Field("timeAfterVO", &EarthVR::timeAfterVO)
        .About("seconds after the narration before the scene replays; negative: it never replays")
    .StateProperty("director", [](const EarthVR& e) { return Ref<PlayableDirector>(e.director()); })
    .StateProperty("narrationWatched", [](const EarthVR& e) { return RoutineScheduler::Get().IsRunning(e.loop()); })
    .Op("PlayAmbiance", &EarthVR::PlayAmbiance);
}  // namespace

}  // namespace lp
