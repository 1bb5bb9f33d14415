/*
 * Runs the cave from a narration timeline and routines on the shared scheduler. StartScene brings
 * up the sounds, waits for the screen fade, shows the back button and plays the narration;
 * AfterNarration then waits under loop_ to replay or leave. StartDrip and GrowStalactite,
 * registered as ops, pass cues on to the stalactites that Awake collected. Back cuts the narration
 * and loop_ before it fades out.
 */
#include "app/vr/cave_vr_experience.h"

#include "app/vr/cave_vr_stalactite.h"
#include "app/vr/vr_back_button.h"
#include "app/vr/vr_scene_exit.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/playable_director.h"

namespace lp {

void CaveVRExperience::Awake() {
    caveVRStalactites_.clear();
    for (CaveVRStalactite* stalactite : GetComponentsInChildren<CaveVRStalactite>(true))
        caveVRStalactites_.emplace_back(stalactite);
}

void CaveVRExperience::Start() { StartCoroutine(StartScene()); }

Routine CaveVRExperience::StartScene() {
    if (AudioManager* audio = AudioManager::Instance()) {
        audio->Play("CaveMusic");
        audio->Play("DripLoop");
    }
    if (ScreenFadeRuns()) co_await WaitWhile(ScreenFadeRuns);
    if (VrBackButton* button = VrBackButton::instance()) button->ShowVRBackButton([self = Ref<CaveVRExperience>(this)] {
        if (self) self->Back();
    });
    PlayableDirector* narration = director.get();
    // With no director nothing ends the scene by itself; the back button shown above is the way
    // out.
    if (!narration) co_return;
    narration->Play();
    // Without a fade before it: in mixed mode BackToMono brings its own.
    auto then = [self = Ref<CaveVRExperience>(this)] {
        if (!self) return;
        // looping is read when the wait after the narration is over, not when the narration
        // starts, so a change made meanwhile counts.
        if (self->looping) ReplayScene();
        else LeaveForAR(*self, self->arScene);
    };
    // The handle is kept so that Back can stop this wait and narrationWatched can report it.
    loop_ = RoutineScheduler::Get().Run(AfterNarration(Ref<Component>(this), director, timeAfterVO, then));
}

void CaveVRExperience::StartDrip() {
    for (const Ref<CaveVRStalactite>& stalactite : caveVRStalactites_)
        if (CaveVRStalactite* s = stalactite.get()) s->StartDrip();
}

void CaveVRExperience::GrowStalactite() { RoutineScheduler::Get().Run(GrowEach(Ref<CaveVRExperience>(this))); }

// Each starts after a wait of its own, so the growths are staggered and overlap.
Routine CaveVRExperience::GrowEach(Ref<CaveVRExperience> self) {
    for (size_t i = 0; self && i < self->caveVRStalactites_.size(); ++i) {
        // With waits of 0.5, 1.0 and 0.4 seconds, three stalactites start at 0.5, 1.5 and 1.9
        // seconds; as each takes 4 to 6 seconds, all three then grow together.
        co_await WaitSeconds(Runtime::Current().random().Range(0.35f, 1.5f));
        if (!self) co_return;
        if (CaveVRStalactite* stalactite = self->caveVRStalactites_[i].get()) stalactite->GrowStalactite();
    }
}

// The sounds fade under the screen's fade; unlike the Earth the cave does not stop them again.
void CaveVRExperience::Back() {
    StopAllAudio(0.5f);
    if (PlayableDirector* narration = director.get()) narration->Stop();
    // Without this the pending replay or return could run on top of the exit started here. A
    // GrowEach under way is not stopped by this handle.
    RoutineScheduler::Get().Stop(loop_);
    FadeOutThen([self = Ref<CaveVRExperience>(this)] {
        if (!self) return;
        if (PlayableDirector* narration = self->director.get()) narration->Stop();
        LeaveForAR(*self, self->arScene);
    });
}

namespace {
[[maybe_unused]] const auto registration = Register<CaveVRExperience>("CaveVRExperience")
    .About("Runs the cave VR scene: its music, the VR back button, the narration that starts the drips and grows "
           "the CaveVRStalactites below it, then a replay or the way back to the AR scene")
    .Field("director", &CaveVRExperience::director)
        .About("plays the narration timeline")
    .Field("arScene", &CaveVRExperience::arScene)
        .About("the AR scene to return to").Naming(NameOf::Scene)
    .Field("timeAfterVO", &CaveVRExperience::timeAfterVO)
        .About("seconds after the narration before the replay or the return; negative: it stays")
    .Field("looping", &CaveVRExperience::looping)
        .About("after the narration replay the scene (true) or return to the AR scene (false)")
    .StateProperty("stalactites", [](const CaveVRExperience& c) { return static_cast<int>(c.caveVRStalactites().size()); })
    .StateProperty("narrationWatched", [](const CaveVRExperience& c) { return RoutineScheduler::Get().IsRunning(c.loop()); })
    .Op("StartDrip", &CaveVRExperience::StartDrip)
    .Op("GrowStalactite", &CaveVRExperience::GrowStalactite);
}  // namespace

}  // namespace lp
