/*
 * Chains the steps that end a VR scene: sound, fade, leaving the viewer and loading the next
 * scene. Each step passes the rest on as a callback, and where the fade or the stereo rig is
 * absent the callback runs at once, so the scene still changes.
 */
#include "app/vr/vr_scene_exit.h"

#include <utility>

#include "app/shell/screen_fade.h"
#include "app/vr/stereo_vr_helper.h"
#include "app/vr/vr_back_button.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"
#include "platform/timeline/playable_director.h"

namespace lp {

void StopAllAudio(float fadeOutSeconds) {
    if (AudioManager* audio = AudioManager::Instance()) audio->StopAll(fadeOutSeconds);
}

void FadeOutToAR(Component& owner, const std::string& arScene) {
    StopAllAudio(0.5f);
    // The callback may run after this function has returned, so it copies the scene name and holds
    // the owner through a Ref.
    FadeOutThen([self = Ref<Component>(&owner), arScene] {
        StopAllAudio(0.f);
        if (self) LeaveForAR(*self, arScene);
    });
}

Routine AfterNarration(Ref<Component> owner, Ref<PlayableDirector> narration, float timeAfterVO, Action then) {
    co_await NextFrame();
    // A narration that is null or destroyed ends the wait just like one that has finished.
    co_await WaitWhile([narration] { return narration && narration->isPlaying(); });
    // With timeAfterVO at -1 the watch stops here, while 0 still goes on to call `then`.
    if (!owner || timeAfterVO < 0.f) co_return;
    co_await WaitSeconds(timeAfterVO);
    // The owner can go during the wait above, so it is checked again.
    if (owner) Invoke(then);
}

bool ScreenFadeRuns() {
    const ScreenFade* fade = ScreenFade::Instance();
    return fade && fade->isFading();
}

void FadeOutThen(Action then) {
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeOut(std::move(then));
    else Invoke(then);
}

void ReplayScene() {
    FadeOutThen([] {
        SceneManager& scenes = Runtime::Current().scenes();
        // The name is read after the fade, so the scene active at that moment is the one loaded.
        scenes.LoadScene(scenes.activeSceneName());
    });
}

void LeaveForAR(Component& owner, const std::string& arScene) {
    if (VrBackButton* button = VrBackButton::instance()) button->gameObject()->SetActive(false);
    Action load = [arScene] { Runtime::Current().scenes().LoadScene(arScene); };
    // A scene without a stereo rig has no display to leave: it goes at once, as in phone mode.
    if (StereoVRHelper* rig = StereoVRHelper::Instance()) owner.StartCoroutine(rig->BackToMono(std::move(load)));
    else Invoke(load);
}

}  // namespace lp
