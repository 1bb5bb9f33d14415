/*
 * Fades hidden pictures in and puts them back. AnimateImage starts the particles, a colour tween
 * and a sound, and keeps the tween's id and the sound's name; the tween's end leads to
 * FadeComplete, which books the step and may reset the page. Turning the experience off uses the
 * kept id and name to undo a fade at any point.
 */
#include "app/ar/experiences/image_experience.h"

#include <utility>

#include "app/account/record_progress.h"
#include "app/vr/gaze_reticle.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/media/audio_manager.h"
#include "platform/tween/tweens.h"

namespace lp {

void ImageExperience::Awake() {
    // The list must be filled first: the renderers kept for hiding the pictures later are taken
    // from its items.
    interactiveImages_.Find(*this);
    images_.clear();
    interactiveImages_.ForEach([this](InteractiveItem&, IImageItem& picture) { images_.emplace_back(picture.pictureRenderer()); });
}

void ImageExperience::ManageImageParticles(bool state) {
    interactiveImages_.ForEach([state](InteractiveItem& item, IImageItem&) {
        if (GameObject* outline = item.Outline()) outline->SetActive(state);
        // The item's own renderer is switched off whichever way `state` goes; only the outline
        // follows it.
        if (Renderer* surface = item.GetComponent<Renderer>()) surface->SetEnabled(false);
    });
    SetOutlinesOfKinds(*this, {"InteractiveVideo360", "InteractiveVR", "InteractiveVRLab", "InteractiveTimeline", "InteractiveVideo"},
                       state);
}

void ImageExperience::AnimateImage(SpriteRenderer* sprite, float time, const std::string& audio, ParticleSystem* particles,
                                   RecordProgress* progress, Action completion) {
    OnComplete = std::move(completion);
    if (particles) particles->Play();
    // Kept so that TurnOffExperienceBehavior can stop this sound by name.
    particleAudio_ = audio;
    // Without a sprite no tween starts, so FadeComplete is not reached from here; the particles
    // and the sound still play.
    if (sprite) {
        // Only the alpha changes: a picture at (1, 1, 1, 0) reaches (1, 1, 1, 1) after `time`
        // seconds, and one already half visible goes on from there.
        const Color from = sprite->color;
        leanID_ = Tweens::Get()
                      .Value(gameObject(), from, from.WithAlpha(1.f), time)
                      .SetOnUpdate([target = Ref<SpriteRenderer>(sprite)](Color c) {
                          // The sprite may be destroyed during the fade; its remaining updates
                          // then do nothing.
                          if (SpriteRenderer* s = target.get()) s->color = c;
                      })
                      .SetOnComplete([self = Ref<ImageExperience>(this), recorder = Ref<RecordProgress>(progress)] {
                          // Holds references instead of pointers, since the experience or the
                          // recorder may be gone when the tween ends.
                          if (ImageExperience* experience = self.get()) experience->FadeComplete(recorder.get());
                      })
                      .id;
    }
    if (AudioManager* audioManager = AudioManager::Instance()) audioManager->Play(audio);
}

void ImageExperience::FadeComplete(RecordProgress* progress) {
    // The step is booked whether or not the page resets afterwards.
    if (progress) progress->RegisterStepCompletion();
    // When the pictures are to stay visible, the method ends here and the completion is not
    // called.
    if (!resetOnComplete) return;
    ResetExperienceBehavior();
    // Taken out before it runs, so a fade it starts keeps its own completion.
    if (Action done = std::exchange(OnComplete, nullptr)) done();
}

void ImageExperience::TurnOffCurrentParticles() {
    interactiveImages_.ForEach([](InteractiveItem&, IImageItem& picture) { picture.turnOffParticles(); });
}

void ImageExperience::CancelFade() {
    Tweens& tweens = Tweens::Get();
    // leanID_ keeps its value after a fade has ended, so the id is checked before it is cancelled.
    if (tweens.IsTweening(leanID_)) tweens.Cancel(leanID_);
}

void ImageExperience::TurnOnExperienceBehavior() {
    GazeReticle::ToggleInstance(true);
    interactiveImages_.SetActive(true);
}

void ImageExperience::TurnOffExperienceBehavior() {
    GazeReticle::ToggleInstance(false);
    // Cancelled before the colours are reset below; a running tween would otherwise write its own
    // colour over them.
    CancelFade();
    if (!particleAudio_.empty())
        if (AudioManager* audioManager = AudioManager::Instance()) audioManager->Stop(particleAudio_);
    TurnOffCurrentParticles();
    // White with zero alpha is the hidden state, from which the next AnimateImage starts.
    for (const Ref<SpriteRenderer>& image : images_)
        if (SpriteRenderer* sprite = image.get()) sprite->color = Color{1.f, 1.f, 1.f, 0.f};
    for (const Ref<Transform>& model : models)
        if (Transform* t = model.get()) t->gameObject()->SetActive(false);
    interactiveImages_.SetActive(false);
}

// Off and then on again: the first hides the pictures and stops the effects, the second makes the
// items available for another choice.
void ImageExperience::ResetExperienceBehavior() {
    TurnOffExperience();
    TurnOnExperience();
}

void ImageExperience::TargetLostBehavior() {
    CancelFade();
    // Runs the turn-off work directly, where a reset goes through TurnOffExperience.
    TurnOffExperienceBehavior();
}

namespace {
[[maybe_unused]] const auto registration = Register<ImageExperience>("ImageExperience")
    .About("A page of hidden pictures (the InteractiveImages below it) that fade in when chosen")
    .Base<ImageItemHost>()
    .Field("resetOnComplete", &ImageExperience::resetOnComplete)
        .About("once a picture has faded in, hide them all again")
    .StateProperty("interactiveImages", [](const ImageExperience& e) { return e.interactiveImages().items(); })
    .StateProperty("leanID", [](const ImageExperience& e) { return e.leanID(); })
    .StateProperty("particleAudio", [](const ImageExperience& e) { return e.particleAudio(); })
    .Op("TurnOffCurrentParticles", &ImageExperience::TurnOffCurrentParticles);
}  // namespace

}  // namespace lp
