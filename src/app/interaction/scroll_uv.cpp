/*
 * Moves the texture offset of the object's material a little further each frame, in proportion to
 * the frame time. The renderer is looked up every frame, and an object without one is left alone.
 */
#include "app/interaction/scroll_uv.h"

#include "platform/engine/registry.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/runtime.h"

namespace lp {

void ScrollUV::Update() {
    if (Renderer* renderer = GetComponent<Renderer>())
        renderer->material()->mainTextureOffset += direction * (speed * Runtime::Current().time().deltaTime);
}

namespace {
[[maybe_unused]] const auto registration = Register<ScrollUV>("ScrollUV")
    .About("Slides the texture of its object's material (its own copy) every frame")
    .Field("direction", &ScrollUV::direction)
        .About("the way the texture slides, in texture units")
    .Field("speed", &ScrollUV::speed)
        .About("how many direction lengths it slides per second");
}  // namespace

}  // namespace lp
