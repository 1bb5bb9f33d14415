/*
 * Runs the splash to a fixed timetable. Start sets the overlay fading away and launches a
 * coroutine that waits, brings the overlay back and loads the next scene. The tweens run beside
 * the coroutine, so its waits set the pace, not the ends of the fades.
 */
#include "app/shell/splash_manager.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/ui/image.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {
void TweenOverlay(GameObject* overlay, float to, float seconds) {
    // Without an overlay or its Image no tween starts, but the timetable goes on.
    if (Image* picture = overlay ? overlay->GetComponent<Image>() : nullptr)
        Tweens::Get().Alpha(picture, to, seconds).SetEase(Ease::Linear);
}
}  // namespace

void splashManager::Start() {
    TweenOverlay(fade.get(), 0.f, 0.5f);
    StartCoroutine(Show());
}

void splashManager::startFade() { TweenOverlay(fade.get(), 1.f, 1.f); }

Routine splashManager::Show() {
    co_await WaitSeconds(2);
    startFade();
    // Twice as long as the 1 second fade, so the overlay stays opaque for about a second before
    // the load.
    co_await WaitSeconds(2);
    Runtime::Current().scenes().LoadScene(scene);
}

namespace {
[[maybe_unused]] const auto registration = Register<splashManager>("splashManager")
    .About("The splash screen: its overlay fades away and back, and after 4 seconds the next scene loads")
    .Field("fade", &splashManager::fade)
        .About("the overlay: an object with a UI Image covering the screen")
    .Field("scene", &splashManager::scene)
        .About("the scene loaded after 4 seconds").Naming(NameOf::Scene)
    .Op("startFade", &splashManager::startFade);
}  // namespace

}  // namespace lp
