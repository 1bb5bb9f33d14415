#pragma once
// ScreenFade: fades a full-screen overlay (an object carrying a UI Image) in and out. One per
// scene, reached through Instance(); a second one removes its own object. Only the overlay's
// alpha moves: its colour comes from the authored image.
//
// isFading is only ever cleared, never raised, so a fade asked for while another runs (or
// from another's completion callback) always starts; overlapping fades both drive the alpha
// until each ends, and both callbacks run. A missing overlay or one without an Image skips the
// alpha work; the callbacks still run after fadeTime.
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/color.h"
#include "platform/engine/ref.h"

namespace lp {

class Image;
class Routine;
class Tween;

class ScreenFade : public Component {
public:
    bool fadeInOnStart = false;
    Ref<GameObject> fade;  // the overlay
    float fadeTime = 0.5f;
    float timeBeforeFadeIn = 0.f;

    // The current runtime's fade; nullptr when there is none (or it was destroyed).
    static ScreenFade* Instance();

    Image* fadeImage() const { return fadeImage_.get(); }
    bool isFading() const { return isFading_; }

    // Shows the overlay and takes its alpha 0 → 1; it stays up and opaque.
    void FadeOut() { FadeOut(nullptr); }
    void FadeOut(Action callback);
    // Shows the overlay and takes its alpha 1 → 0, then hides it.
    void FadeIn() { FadeIn(nullptr); }
    void FadeIn(Action callback);
    // Alpha 0 at once; the overlay object keeps its active state.
    void ClearScreenFade();

    static constexpr Color SetAlpha(Color color, float alpha) { return color.WithAlpha(alpha); }

    void Awake() override;
    void OnDestroy() override;

private:
    Tween& StartFade(float from, float to);
    Routine FadeInAfterDelay();

    Ref<Image> fadeImage_;
    bool isFading_ = false;
};

}  // namespace lp
