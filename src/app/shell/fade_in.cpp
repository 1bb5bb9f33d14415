/*
 * Fades linearly by one of two routes: a sprite is handed to the alpha tween directly, while
 * another renderer gets a value tween that writes its material's alpha on each update. With
 * neither component nothing happens.
 */
#include "app/shell/fade_in.h"

#include "platform/engine/registry.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/tween/tweens.h"

namespace lp {

namespace {
[[maybe_unused]] const auto registration = Register<FadeIn>("FadeIn")
    .Field("fadeTime", &FadeIn::fadeTime)
    .Op("FadeInSprite", &FadeIn::FadeInSprite);
}  // namespace

void FadeIn::FadeInSprite() {
    Tweens& tweens = Tweens::Get();
    if (auto* sprite = GetComponent<SpriteRenderer>()) {
        tweens.Alpha(sprite, sprite->color.a, 1.f, fadeTime).SetEase(Ease::Linear);
        return;
    }
    Renderer* renderer = GetComponent<Renderer>();
    if (!renderer) return;
    // Through the renderer's own material, so the shared one is left alone.
    const float from = renderer->material()->color.a;
    tweens.Value(gameObject(), from, 1.f, fadeTime)
        .SetEase(Ease::Linear)
        .SetOnUpdate([target = Ref<Renderer>(renderer)](float alpha) {
            // The tween may outlive the renderer, so the reference is tested at every update.
            if (Renderer* r = target.get()) r->material()->color.a = alpha;
        });
}

}  // namespace lp
