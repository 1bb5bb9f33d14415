/*
 * Drives a narrated VR scene from one coroutine started in Start. It waits out a running screen
 * fade, shows the back button, pauses, plays the timeline and then leaves the replay to
 * AfterNarration. The back button works on its own path through FadeOutToAR, so the viewer can
 * leave before the narration has begun.
 */
#include "app/vr/vr_manager.h"

#include "app/shell/screen_fade.h"
#include "app/vr/vr_back_button.h"
#include "app/vr/vr_scene_exit.h"
#include "platform/engine/registry.h"
#include "platform/routine/routine_scheduler.h"
#include "platform/timeline/playable_director.h"

namespace lp {

void VRManager::Start() { StartCoroutine(StartScene()); }

Routine VRManager::StartScene() {
    director_ = Ref<PlayableDirector>(GetComponent<PlayableDirector>());
    if (ScreenFadeRuns()) co_await WaitWhile(ScreenFadeRuns);
    // The button keeps this action until it is hidden, which may be after the manager is gone, so
    // the action holds a Ref and checks it.
    if (VrBackButton* button = VrBackButton::instance()) button->ShowVRBackButton([self = Ref<VRManager>(this)] {
        if (self) self->Back();
    });
    if (timeBeforeVO > 0.f) co_await WaitSeconds(timeBeforeVO);
    if (PlayableDirector* director = director_.get()) {
        director->Play();
        // The watch runs on the shared scheduler, not on this component, and so needs a Ref to
        // notice when the manager goes. It gets timeAfterVO by value: changing the field after
        // this point has no effect on it.
        RoutineScheduler::Get().Run(AfterNarration(Ref<Component>(this), director_, timeAfterVO, ReplayScene));
    }
}

// The narration goes on under the fade; the scene load ends it.
void VRManager::Back() { FadeOutToAR(*this, arScene); }

namespace {
[[maybe_unused]] const auto registration = Register<VRManager>("VRManager")
    .About("Runs a simple VR scene: shows the VR back button, plays the narration (the PlayableDirector on its "
           "object), replays the scene after it; the back button returns to the AR scene")
    .Field("arScene", &VRManager::arScene)
        .About("the AR scene the back button returns to").Naming(NameOf::Scene)
    .Field("timeBeforeVO", &VRManager::timeBeforeVO)
        .About("seconds between showing the back button and starting the narration")
    .Field("timeAfterVO", &VRManager::timeAfterVO)
        .About("seconds after the narration before the scene replays; negative: it never replays")
    .StateProperty("director", [](const VRManager& m) { return Ref<PlayableDirector>(m.director()); });
}  // namespace

}  // namespace lp
