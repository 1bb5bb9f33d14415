#include "app/shell/black_mask_behaviour.h"

#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/services/log.h"
#include "platform/engine/transform.h"

namespace lp {

namespace {

// Strict at both ends: a mask that is clear or fully black is not worth drawing.
constexpr float kShownAbove = 0.02f;
constexpr float kShownBelow = 0.98f;
// Just past the near plane, and wide enough to cover the frustum there with margin.
constexpr float kDepthBeyondNear = 1.05f;
constexpr float kCoverScale = 16.f;

[[maybe_unused]] const auto registration = Register<BlackMaskBehaviour>("BlackMaskBehaviour")
    .StateProperty("mFadeFactor", [](const BlackMaskBehaviour& m) { return m.fadeFactor(); })
    .State("cam", &BlackMaskBehaviour::cam)
    .Op("SetFadeFactor", &BlackMaskBehaviour::SetFadeFactor);

}  // namespace

void BlackMaskBehaviour::SetFadeFactor(float factor) { fadeFactor_ = factor >= 0.f ? Mathf::Min(factor, 1.f) : 0.f; }

void BlackMaskBehaviour::Start() {
    cam = Ref<Camera>(Camera::main());
    fadeFactor_ = 0.f;
}

void BlackMaskBehaviour::Update() {
    const Camera* camera = cam.get();
    if (!camera) {
        LogError(kNoCameraError);
        return;
    }
    const float nearPlane = camera->nearClipPlane;
    const Matrix4x4 projection = camera->projectionMatrix();
    Transform* t = transform();
    t->localPosition = {0.f, 0.f, kDepthBeyondNear * nearPlane};
    t->localScale = {kCoverScale * nearPlane / projection(0, 0), kCoverScale * nearPlane / projection(1, 1), 1.f};

    Renderer* renderer = GetComponent<Renderer>();
    if (!renderer) return;
    renderer->material()->SetFloat(kAlphaProperty, fadeFactor_);
    renderer->SetEnabled(fadeFactor_ > kShownAbove && fadeFactor_ < kShownBelow);
}

}  // namespace lp
