/*
 * Resizes an object's box by writing the size field of its RectTransform, working either from one
 * of its own sides or from the parent's box. Anchor, pivot and position are left as they are.
 * Nothing is kept between calls, so each Apply starts from the current sizes.
 */
#include "platform/engine/ui/aspect_ratio_fitter.h"

#include "platform/engine/registry.h"
#include "platform/engine/ui/rect_transform.h"

namespace lp {

void AspectRatioFitter::Apply() {
    // Negating the comparison turns away a NaN ratio as well as zero and negative ones.
    if (aspectMode == AspectMode::None || !(aspectRatio > 0.f)) return;
    auto* box = GetComponent<RectTransform>();
    if (!box) return;
    Vector2& size = box->size;
    switch (aspectMode) {
        case AspectMode::None: return;
        case AspectMode::WidthControlsHeight: size.y = size.x / aspectRatio; return;
        case AspectMode::HeightControlsWidth: size.x = size.y * aspectRatio; return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            const Vector2 parent = box->parentSize();
            if (!(parent.y > 0.f)) return;
            // A parent wider than the ratio: fitting is bound by its height, enveloping by its width.
            const bool parentWider = parent.x / parent.y > aspectRatio;
            // With ratio 2 in a 300 x 100 parent, fitting goes by height and gives 200 x 100;
            // enveloping goes by width and gives 300 x 150.
            const bool byHeight = (aspectMode == AspectMode::FitInParent) == parentWider;
            size = byHeight ? Vector2{parent.y * aspectRatio, parent.y} : Vector2{parent.x, parent.x / aspectRatio};
            return;
        }
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<AspectRatioFitter>("AspectRatioFitter")
    .Field("aspectRatio", &AspectRatioFitter::aspectRatio)
    .Field("aspectMode", &AspectRatioFitter::aspectMode)
    .Op("Apply", &AspectRatioFitter::Apply);
}  // namespace

}  // namespace lp
