/*
 * Both components look up the main camera once, in Start, and turn towards the transform kept in
 * `target` on every Update. A camera that becomes the main one later is not picked up, and while
 * `target` is empty the object keeps its rotation.
 */
#include "app/interaction/billboards.h"

#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"

namespace lp {

void billboardBase::Start() {
    if (const Camera* camera = Camera::main()) target = camera->transform()->parent();
}

void billboardBase::Update() {
    if (const Transform* rig = target.get()) transform()->LookAt(rig->position(), Vector3::up);
}

void videoBillboard::Start() {
    if (const Camera* camera = Camera::main()) target = camera->transform();
}

void videoBillboard::Update() {
    const Transform* camera = target.get();
    if (!camera) return;
    const Vector3 toward = camera->position() - transform()->position();
    // An object exactly at the camera's position has a zero direction, which defines no rotation,
    // so it keeps the last one.
    if (toward.sqrMagnitude() > 0.f) transform()->SetRotation(Quaternion::LookRotation(toward, Vector3::up));
}

namespace {
[[maybe_unused]] const auto baseRegistration = Register<billboardBase>("billboardBase")
    .About("Keeps its object facing the camera rig (the main camera's parent)")
    .StateProperty("target", [](const billboardBase& b) { return b.target; });
[[maybe_unused]] const auto videoRegistration = Register<videoBillboard>("videoBillboard")
    .About("Keeps its object looking along the line from itself to the main camera")
    .StateProperty("target", [](const videoBillboard& b) { return b.target; });
}  // namespace

}  // namespace lp
