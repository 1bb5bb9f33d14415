#pragma once
// ImageExperience: a page of pictures that fade in when chosen. The pictures are the
// InteractiveImages on its object and below, inactive ones included; with resetOnComplete a
// picture that has faded in resets the page (every picture transparent again) and then runs
// what its item asked for.
#include <string>
#include <vector>

#include "app/ar/experiences/experience_items.h"
#include "app/ar/page_experience.h"
#include "app/interaction/media_item_hosts.h"
#include "platform/engine/event.h"
#include "platform/engine/ref.h"

namespace lp {

class ParticleSystem;
class RecordProgress;
class SpriteRenderer;

class ImageExperience : public ImageItemHost {
public:
    bool resetOnComplete = false;

    const ItemList<IImageItem>& interactiveImages() const { return interactiveImages_; }
    const std::vector<Ref<SpriteRenderer>>& images() const { return images_; }
    int leanID() const { return leanID_; }
    const std::string& particleAudio() const { return particleAudio_; }

    // Shows or hides the outlines of the pictures and of the page's other items beside them;
    // the pictures' own renderers go off either way.
    void ManageImageParticles(bool state) override;
    // Fades `sprite` in over `time` seconds with the sound `audio` and, when given, `particles`
    // playing; at the end books the step with `progress` (when given) and, with resetOnComplete,
    // resets the page and runs `completion`.
    void AnimateImage(SpriteRenderer* sprite, float time, const std::string& audio, ParticleSystem* particles,
                      RecordProgress* progress, Action completion) override;
    void TurnOffCurrentParticles();

    void Awake() override;

protected:
    void TurnOnExperienceBehavior() override;
    void TurnOffExperienceBehavior() override;
    void ResetExperienceBehavior() override;
    void TargetFoundBehavior() override {}
    void TargetLostBehavior() override;

private:
    void CancelFade();
    void FadeComplete(RecordProgress* progress);

    ItemList<IImageItem> interactiveImages_;
    std::vector<Ref<SpriteRenderer>> images_;
    int leanID_ = 0;
    std::string particleAudio_;
    Action OnComplete;
};

}  // namespace lp
