/*
 * Builds an aim point from the camera's position and turns the object to look at it; without a
 * camera the rotation is left as it is.
 */
#include "app/interaction/billboard_to_camera.h"

#include "platform/engine/registry.h"

namespace lp {

void BillboardToCamera::LateUpdate() {
    const Transform* camera = cameraTransform.get();
    if (!camera) return;
    Vector3 aim = camera->position();
    if (!trackCompletely) {
        const Vector3 own = transform()->position();
        // Taking the object's own coordinate leaves no slope along that axis. With Y, an object at
        // (0, 1, 0) and a camera at (3, 5, 4) give the aim (3, 1, 4), so the object stays upright.
        switch (axisRotation) {
            case AxisRotatoin::X: aim.x = own.x; break;
            case AxisRotatoin::Y: aim.y = own.y; break;
            case AxisRotatoin::Z: aim.z = own.z; break;
        }
    }
    transform()->LookAt(aim, Vector3::up);
}

namespace {
[[maybe_unused]] const auto registration = Register<BillboardToCamera>("BillboardToCamera")
    .About("Keeps its object facing a camera")
    .Field("axisRotation", &BillboardToCamera::axisRotation)
        .About("the axis (X, Y or Z) the object does not tilt along, unless trackCompletely")
    .Field("trackCompletely", &BillboardToCamera::trackCompletely)
        .About("true: faces the camera along every axis")
    .Field("cameraTransform", &BillboardToCamera::cameraTransform)
        .About("the camera to face");
}  // namespace

}  // namespace lp
