/*
 * The item starts the fade and learns of its end, while the ImageItemHost above it does the work
 * with the picture, sound and effect it is handed. The click sets `animatingImage_`; the
 * completion callback clears it and turns on the page's experiences.
 */
#include "app/interaction/interactive_image.h"

#include "app/account/record_progress.h"
#include "app/interaction/media_item_hosts.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/sprite_renderer.h"

namespace lp {

void InteractiveImage::BindPageExperience() {
    pageExperience = GetComponentInParent<ImageItemHost>();
    TakeOutline();
}

ImageItemHost* InteractiveImage::imageExperience() const {
    // Null both when no experience is bound and when the bound one is not an ImageItemHost, so
    // callers check the result.
    return dynamic_cast<ImageItemHost*>(pageExperience.get());
}

// No busy check: a second click while fading starts a new fade from the current colour.
void InteractiveImage::ClickedBehavior() {
    ImageItemHost* experience = imageExperience();
    if (experience) experience->ManageImageParticles(false);
    // Set before AnimateImage, so that even a completion reported at once leaves the flag cleared.
    animatingImage_ = true;
    if (experience)
        experience->AnimateImage(image.get(), fadeTime, audioName, particles.get(), GetComponent<RecordProgress>(),
                                 [self = Ref<InteractiveImage>(this)] {
                                     // The callback holds a Ref instead of a bare pointer: the
                                     // host may finish the fade after this item is gone, and then
                                     // nothing happens.
                                     if (InteractiveImage* item = self.get()) item->FadeCompleted();
                                 });
    GazeReticle::ToggleInstance(false);
}

void InteractiveImage::FadeCompleted() {
    animatingImage_ = false;
    PageExperience* experience = pageExperience.get();
    if (!experience) return;
    // Turns on each PageExperience found through the host, not just the image one, so experiences
    // placed beside it start when the picture is complete.
    for (PageExperience* each : experience->GetComponents<PageExperience>()) each->TurnOnExperience();
}

void InteractiveImage::turnOffParticles() {
    // Cleared even when there is no effect to stop.
    animatingImage_ = false;
    if (ParticleSystem* effect = particles.get(); effect && effect->isAlive()) {
        effect->Stop();
        effect->Clear();
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<InteractiveImage>("InteractiveImage")
    .About("A hidden picture of an ImageExperience: fades in, with a sound and sparkles, when chosen")
    .Base<InteractiveItem>()
    .Within<ImageItemHost>()
    .Field("image", &InteractiveImage::image)
        .About("the picture that fades in (a SpriteRenderer, transparent to begin with)")
    .Field("particles", &InteractiveImage::particles)
        .About("sparkles played while it fades in; none for none")
    .Field("audioName", &InteractiveImage::audioName)
        .About("the audio item played as it fades in").Naming(NameOf::AudioItem)
    .Field("fadeTime", &InteractiveImage::fadeTime)
        .About("seconds the fade takes")
    .StateProperty("animatingImage", [](const InteractiveImage& i) { return i.animatingImage(); })
    .Op("turnOffParticles", &InteractiveImage::turnOffParticles);
}  // namespace

}  // namespace lp
