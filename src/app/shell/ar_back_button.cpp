/*
 * Connects gaze events to the shared reticle and to the scene change. Hovering shows the reticle,
 * and EndHovering hides it unless the page held by the parent anchor still needs it. That anchor
 * is looked up once, in Awake; without one, EndHovering hides the reticle regardless.
 */
#include "app/shell/ar_back_button.h"

#include "app/ar/experience_control.h"
#include "app/shell/ar_back_button_anchor.h"
#include "app/shell/screen_fade.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"

namespace lp {

void ARBackButton::Awake() { anchor_ = GetComponentInParent<ARBackButtonAnchor>(); }

void ARBackButton::Hovering() { GazeReticle::ToggleInstance(true); }

// A page whose intro has played and that uses the reticle keeps it shown.
void ARBackButton::EndHovering() {
    const ARBackButtonAnchor* anchor = anchor_.get();
    const ExperienceControl* page = anchor ? anchor->CurrentExperience() : nullptr;
    if (page && page->IntroPlayed() && page->usesReticle) return;
    GazeReticle::ToggleInstance(false);
}

void ARBackButton::Clicked() {
    Runtime& runtime = Runtime::Current();
    runtime.screen().sleepTimeout = SleepTimeout::SystemSetting;
    ExperienceControl::ClearController();
    // The scene name is copied into the callback, so it does not depend on this button still
    // existing when the fade runs it. Without a ScreenFade the same callback runs at once.
    auto load = [scene = sceneName] { Runtime::Current().scenes().LoadScene(scene); };
    if (ScreenFade* fade = ScreenFade::Instance()) fade->FadeOut(load);
    else load();
}

namespace {
[[maybe_unused]] const auto registration = Register<ARBackButton>("ARBackButton")
    .About("A gaze button that leaves the AR scene for another (fading out first); under the ARBackButtonAnchor, with "
           "a collider")
    .Field("sceneName", &ARBackButton::sceneName)
        .About("the scene it goes to").Naming(NameOf::Scene)
    .StateProperty("IsTriggered", [](const ARBackButton& b) { return b.IsTriggered(); })
    .Op("Hovering", &ARBackButton::Hovering)
    .Op("EndHovering", &ARBackButton::EndHovering)
    .Op("Clicked", &ARBackButton::Clicked);
}  // namespace

}  // namespace lp
