#pragma once
// InteractiveImage: a picture of an ImageExperience that fades in when clicked, with a sound
// and an optional particle effect; the experience runs the fade and books the step. The item
// is busy from the click until the experience resets on completion or turns off.
#include <memory>
#include <string>

#include "app/ar/experiences/experience_items.h"
#include "app/interaction/interactive_item.h"
#include "platform/engine/ref.h"

namespace lp {

class ImageItemHost;
class ParticleSystem;
class SpriteRenderer;

class InteractiveImage : public InteractiveItem, public IImageItem {
public:
    Ref<SpriteRenderer> image;
    Ref<ParticleSystem> particles;  // may be none
    std::string audioName;
    float fadeTime = 1.f;

    bool animatingImage() const { return animatingImage_; }
    ImageItemHost* imageExperience() const;
    // Called by the experience when it turns off: idle again, its effect stopped and cleared.
    void turnOffParticles() override;
    SpriteRenderer* pictureRenderer() const override { return image.get(); }

protected:
    void BindPageExperience() override;
    void HoveringBehavior() override { HoverWhileBusy(animatingImage_); }
    void EndHoveringBehavior() override { EndHoverWhileBusy(animatingImage_); }
    void ClickedBehavior() override;

private:
    void FadeCompleted();

    bool animatingImage_ = false;
};

}  // namespace lp
