/*
 * Two components turn an object with the viewer's head. FollowHead runs a coroutine from enable to
 * disable that closes a share of the remaining gap each frame, so the object trails its target
 * smoothly. FollowBody has no easing: it looks up the main camera at Start and copies its angles
 * in Update.
 */
#include "app/vr/follow_head.h"

#include "platform/engine/registry.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

void FollowHead::OnEnable() { follow_ = StartCoroutine(Follow()); }

void FollowHead::OnDisable() { StopCoroutine(follow_); }

Routine FollowHead::Follow() {
    // Tested once per frame, so clearing the flag ends the coroutine; OnEnable is the one place
    // that starts it.
    while (smoothFollow) {
        if (const Transform* target = followTransform.get()) {
            const float dt = Runtime::Current().time().deltaTime;
            Transform* self = transform();
            // The share covered is rate times frame time: at 5 per second and a 0.02 s frame, 0.1
            // of the remaining gap, so the steps shrink as it closes in.
            self->SetPosition(Vector3::Lerp(self->position(), target->position(), smoothPosition * dt));
            self->SetRotation(Quaternion::Lerp(self->rotation(), target->rotation(), smoothRotation * dt));
        }
        co_await NextFrame();
    }
}

void FollowBody::Start() {
    // Without a main camera at Start the reference stays empty and Update does nothing.
    if (Camera* camera = Camera::main()) mainCamera_ = Ref<Transform>(camera->transform());
}

void FollowBody::Update() {
    const Transform* camera = mainCamera_.get();
    if (!camera) return;
    const Vector3 euler = camera->eulerAngles();
    // With a heading of 30 and OffsetY 10 the object faces 40, whatever the camera's pitch.
    transform()->SetEulerAngles(Vector3{0.f, euler.y + OffsetY, euler.z + OffsetZ});
}

namespace {
[[maybe_unused]] const auto follow_head = Register<FollowHead>("FollowHead")
    .About("Eases its object towards another's position and rotation every frame (UI that stays with the head)")
    .Field("followTransform", &FollowHead::followTransform)
        .About("the object to follow, usually the camera")
    .Field("smoothFollow", &FollowHead::smoothFollow)
        .About("follow; when off the object stays where it is until enabled again")
    .Field("smoothPosition", &FollowHead::smoothPosition)
        .About("how fast, per second, it catches up with the position")
    .Field("smoothRotation", &FollowHead::smoothRotation)
        .About("how fast, per second, it catches up with the rotation");

[[maybe_unused]] const auto follow_body = Register<FollowBody>("FollowBody")
    .About("Turns its object with the main camera's heading and roll, never its pitch")
    .Field("OffsetY", &FollowBody::OffsetY)
        .About("degrees added to the camera's heading")
    .Field("OffsetZ", &FollowBody::OffsetZ)
        .About("degrees added to the camera's roll");
}  // namespace

}  // namespace lp
