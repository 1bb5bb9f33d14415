/*
 * Moves one overlay's alpha with linear tweens, as a single shared instance. Awake claims that
 * instance, looks up the overlay's Image and may start a delayed fade-in. FadeOut and FadeIn both
 * run through StartFade and differ in their direction and in what completion does: a fade-in hides
 * the overlay, a fade-out leaves it covering the screen. Completion runs the caller's callback
 * first and only then goes back to the component.
 */
#include "app/shell/screen_fade.h"

#include <utility>

#include "platform/engine/registry.h"
#include "platform/engine/single_instance.h"
#include "platform/engine/ui/image.h"
#include "platform/routine/routine.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {

[[maybe_unused]] const auto registration = Register<ScreenFade>("ScreenFade")
    .About("Fades the screen to its overlay's colour and back, hiding scene changes; one a scene")
    .Field("fadeInOnStart", &ScreenFade::fadeInOnStart)
        .About("fade in from the overlay when the scene starts")
    .Field("fade", &ScreenFade::fade)
        .About("the overlay: an object with a UI Image covering the screen")
    .Field("fadeTime", &ScreenFade::fadeTime)
        .About("seconds a fade takes")
    .Field("timeBeforeFadeIn", &ScreenFade::timeBeforeFadeIn)
        .About("seconds to wait before the fade in on start")
    .StateProperty("fadeImage", [](const ScreenFade& s) { return Ref<Image>(s.fadeImage()); })
    .StateProperty("isFading", [](const ScreenFade& s) { return s.isFading(); })
    .Op("FadeOut", static_cast<void (ScreenFade::*)()>(&ScreenFade::FadeOut))
    .Op("FadeIn", static_cast<void (ScreenFade::*)()>(&ScreenFade::FadeIn))
    .Op("ClearScreenFade", &ScreenFade::ClearScreenFade);

}  // namespace

ScreenFade* ScreenFade::Instance() { return SingleInstance<ScreenFade>::Get(); }

void ScreenFade::Awake() {
    // A component that fails to claim the instance stops here, before it can look up the overlay
    // or start a fade.
    if (!SingleInstance<ScreenFade>::Claim(this)) return;
    if (GameObject* overlay = fade.get()) fadeImage_ = Ref<Image>(overlay->GetComponent<Image>());
    if (fadeInOnStart) StartCoroutine(FadeInAfterDelay());
}

void ScreenFade::OnDestroy() {
    SingleInstance<ScreenFade>::Release(this);
}

Routine ScreenFade::FadeInAfterDelay() {
    co_await WaitSeconds(timeBeforeFadeIn);
    FadeIn(nullptr);
}

// Sets the overlay to `from`, shows it and starts the linear run to `to`. Without an image a
// value tween keeps the timing, so the caller's completion still comes after fadeTime.
Tween& ScreenFade::StartFade(float from, float to) {
    Image* image = fadeImage();
    // The starting alpha is written before the overlay is switched on, so it does not flash up
    // with the alpha left from last time.
    if (image) image->color = SetAlpha(image->color, from);
    if (GameObject* overlay = fade.get()) overlay->SetActive(true);
    Tweens& tweens = Tweens::Get();
    // Both forms start from the same number, since the image's alpha has just been set to from.
    Tween& tween = image ? tweens.Alpha(image, image->color.a, to, fadeTime) : tweens.Value(gameObject(), from, to, fadeTime);
    return tween.SetEase(Ease::Linear);
}

void ScreenFade::FadeOut(Action callback) {
    if (isFading_) return;
    // A Ref, not `this`: the fade may be destroyed while its overlay's tween runs on.
    StartFade(0.f, 1.f).SetOnComplete([self = Ref<ScreenFade>(this), callback = std::move(callback)] {
        Invoke(callback);
        // Looked up only after the callback, which may have loaded a scene and destroyed the fade.
        if (ScreenFade* fader = self.get()) fader->isFading_ = false;
    });
}

void ScreenFade::FadeIn(Action callback) {
    if (isFading_) return;
    StartFade(1.f, 0.f).SetOnComplete([self = Ref<ScreenFade>(this), callback = std::move(callback)] {
        Invoke(callback);
        ScreenFade* fader = self.get();
        // Without the component there is no state to reset and no overlay to reach, though the
        // callback has already run.
        if (!fader) return;
        fader->isFading_ = false;
        // At alpha 0 the overlay has nothing to show, so it is switched off; StartFade switches it
        // on for the next fade.
        if (GameObject* overlay = fader->fade.get()) overlay->SetActive(false);
    });
}

void ScreenFade::ClearScreenFade() {
    if (Image* image = fadeImage()) image->color = SetAlpha(image->color, 0.f);
    isFading_ = false;
}

}  // namespace lp
