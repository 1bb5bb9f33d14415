/*
 * Carries a hand-off from the AR page to the next scene as a chain of callbacks.
 * RunTransitionEffect darkens the screen and calls back; LoadWhenReady then loads at once or goes
 * through the warning, a fade in, the countdown and a second fade out. Both ways end in Load,
 * which clears the shared transitioning flag.
 */
#include "app/ar/experiences/hand_off_experience.h"

#include <utility>

#include "app/ar/experiences/particle_manager.h"
#include "app/shell/ar_back_button_anchor.h"
#include "app/shell/screen_fade.h"
#include "app/vr/countdown.h"
#include "app/vr/stereo_vr_helper.h"
#include "app/vr/xr_helper.h"
#include "platform/engine/current.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/ui/text.h"
#include "platform/media/audio_manager.h"
#include "platform/routine/routine_scheduler.h"

namespace lp {

namespace {
// A scene without a fade goes on at once: nothing else would ever finish the hand-off.
void FadeOutThen(Action then) {
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeOut(std::move(then));
    else then();
}
void FadeInThen(Action then) {
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeIn(std::move(then));
    else then();
}
}  // namespace

void HandOffExperience::PlayVortex() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play("Vortex");
}

void HandOffExperience::DisconnectBackButton() {
    if (ARBackButtonAnchor* anchor = ARBackButtonAnchor::Instance()) anchor->DisconnectFromExperience();
}

// The particle manager's effect takes the callback when there is a manager; otherwise a plain fade
// out does. Just one of them receives it, so the hand-off continues along a single path.
void HandOffExperience::RunTransitionEffect(Action whenBlack) {
    if (ParticleManager* particles = ParticleManager::Instance()) particles->TransitionEffect(std::move(whenBlack));
    else FadeOutThen(std::move(whenBlack));
}

void HandOffExperience::LoadWhenReady(std::string scene) {
    // Both conditions must hold: stereo without mixed mode, or mixed mode without stereo, loads
    // directly.
    if (!(XRHelper::IsStereo() && XRHelper::MixedMode())) {
        Load(scene);
        return;
    }
    // Switched on while the screen is still black, so the fade in reveals it already in place.
    if (GameObject* warning = VRWarning.get()) warning->SetActive(true);
    // On the shared scheduler: losing the page meanwhile must not stop the hand-off halfway
    // (the video items leave the scheduler's routines alone while it runs).
    FadeInThen([seconds = warningSeconds, first = countDownGUI1, second = countDownGUI2, step = justASec,
                scene = std::move(scene)] { RoutineScheduler::Get().Run(CountDownThenLoad(seconds, first, second, step, scene)); });
}

// Static, with its parameters taken by value: the coroutine keeps its own copies across its waits
// and needs nothing from the component, which may be gone before the countdown ends.
Routine HandOffExperience::CountDownThenLoad(float seconds, Ref<Text> first, Ref<Text> second, WaitSeconds step,
                                             std::string scene) {
    co_await CountDown(seconds, std::move(first), std::move(second), step);
    // The countdown has left the screen visible, so it is darkened again and the scene loads from
    // the callback.
    FadeOutThen([scene = std::move(scene)] { Load(scene); });
}

void HandOffExperience::Load(const std::string& scene) {
    // Cleared before the load, because ExperienceControl::TrackingFound ignores found pages while
    // it is set, and would go on doing so in the next scene.
    StereoVRHelper::transitioning() = false;
    CurrentScenes().LoadScene(scene);
}

namespace {
[[maybe_unused]] const auto registration = Register<HandOffExperience>("HandOffExperience")
    .About("What the pages that hand the child over to a VR or 360-video scene share")
    .Base<PageExperience>()
    .Field("warningSeconds", &HandOffExperience::warningSeconds)
        .About("seconds the headset warning counts down in mixed mode")
    .Field("countDownGUI1", &HandOffExperience::countDownGUI1)
        .About("a text of the warning that counts down; none for none")
    .Field("countDownGUI2", &HandOffExperience::countDownGUI2)
        .About("the other eye's text that counts down; none for none");
}  // namespace

}  // namespace lp
