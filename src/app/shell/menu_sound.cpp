/*
 * Gives the menus one button sound and one faded scene load, and copes with a missing audio
 * manager or screen fade.
 */
#include "app/shell/menu_sound.h"

#include "app/shell/screen_fade.h"
#include "platform/engine/runtime.h"
#include "platform/media/audio_manager.h"

namespace lp {

void PlayMenuButtonSound() {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(kMenuButtonSound);
}

void FadeOutAndLoad(const std::string& scene) {
    // Holds its own copy of the name, because the fade calls it after this function has returned.
    auto load = [scene] { Runtime::Current().scenes().LoadScene(scene); };
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeOut(load);
    else load();
}

}  // namespace lp
