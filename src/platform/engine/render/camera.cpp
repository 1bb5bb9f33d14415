/*
 * Tracks the enabled cameras and converts points between world, camera, viewport and screen space.
 * Enabling puts a camera in a shared list, which main() and allCameras() read. The conversions
 * build on one another: pixelRect gives the drawing area, aspect its shape, projectionMatrix the
 * lens and worldToCameraMatrix the pose. Overrides for aspect, projection and view take precedence
 * over the computed values. In viewport points x and y run from 0 to 1 across the rect, and z is
 * the distance in front of the camera.
 */
#include "platform/engine/render/camera.h"

#include <algorithm>

#include "platform/engine/current.h"
#include "platform/engine/game_object.h"
#include "platform/engine/global.h"
#include "platform/engine/registry.h"
#include "platform/engine/services/screen.h"

namespace lp {

// The enabled cameras of a runtime. Cameras leave it in OnDisable; the list forgets the ones
// still in it when the runtime goes.
struct CameraList {
    std::vector<Camera*> cameras;
    ~CameraList();
};

namespace {
CameraList& Cameras() { return Global<CameraList>(); }
}  // namespace

// A camera can outlive the list. Clearing its back pointer makes the OnDisable in its destructor
// return early instead of touching freed memory.
CameraList::~CameraList() {
    for (Camera* c : cameras) c->list_ = nullptr;
}

void Camera::OnEnable() {
    // A non-null list_ means the camera is already listed, so a second call can't add it twice.
    if (list_) return;
    list_ = &Cameras();
    list_->cameras.push_back(this);
}

void Camera::OnDisable() {
    if (!list_) return;
    std::erase(list_->cameras, this);  // keeps the enable order; there are few cameras
    list_ = nullptr;
}

// Covers a camera destroyed while still enabled, which would otherwise leave a dangling pointer in
// the list; after an earlier OnDisable this does nothing.
Camera::~Camera() { OnDisable(); }

// Where several cameras qualify, the one enabled first wins. Null is a normal result, for example
// when the tagged camera is disabled.
Camera* Camera::main() {
    for (Camera* c : Cameras().cameras)
        if (c->CompareTag(kMainCameraTag) && !c->isDestroying() && c->gameObject()->scene()) return c;
    return nullptr;
}

// This is the live list, not a copy: enabling or disabling a camera while iterating over it
// invalidates the iteration.
const std::vector<Camera*>& Camera::allCameras() { return Cameras().cameras; }

Vector4 Camera::pixelRect() const {
    float width, height;
    if (targetTexture) {
        width = static_cast<float>(targetTexture->width());
        height = static_cast<float>(targetTexture->height());
    } else {
        const ScreenState& screen = CurrentScreen();
        width = static_cast<float>(screen.width);
        height = static_cast<float>(screen.height);
    }
    // The edges are clamped, not the size, so a rect hanging over the border is cut off. With x
    // 0.5 and width 1 on an 800 pixel wide screen, the edges are 0.5 and 1, giving a start of 400
    // and a width of 400.
    const float x0 = Mathf::Clamp01(rect.x), x1 = Mathf::Clamp01(rect.x + rect.z);
    const float y0 = Mathf::Clamp01(rect.y), y1 = Mathf::Clamp01(rect.y + rect.w);
    // A negative width or height in the rect becomes an empty area.
    return {x0 * width, y0 * height, Mathf::Max(x1 - x0, 0.f) * width, Mathf::Max(y1 - y0, 0.f) * height};
}

float Camera::aspect() const {
    if (aspectOverride_) return *aspectOverride_;
    const Vector4 pixels = pixelRect();
    // An empty area yields 1, which avoids a division by zero and keeps the projection usable.
    return pixels.z > 0.f && pixels.w > 0.f ? pixels.z / pixels.w : 1.f;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (projectionOverride_) return *projectionOverride_;
    const float a = aspect();
    // orthographicSize is half the height, and the half width follows from the aspect: size 5 at
    // aspect 2 shows 20 by 10 units.
    if (orthographic)
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    if (viewOverride_) return *viewOverride_;
    const Transform* t = transform();
    // Scale is left out on purpose of the pose, so a scaled object or parent doesn't stretch the
    // view.
    Matrix4x4 view = Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one).inverse();
    // The object looks along +z, camera space along -z.
    view.SetRow(2, -view.GetRow(2));
    return view;
}

// Unprojects the same x and y at two depths and follows the line through them to the wanted
// distance. This works for perspective, orthographic and overridden projections alike, with no
// need to know the field of view.
Vector3 Camera::ViewportToCameraSpace(const Vector3& viewport) const {
    const Matrix4x4 inverseProjection = projectionMatrix().inverse();
    const float x = viewport.x * 2.f - 1.f, y = viewport.y * 2.f - 1.f;
    const Vector3 nearPoint = inverseProjection.MultiplyPoint({x, y, -1.f});
    const Vector3 midPoint = inverseProjection.MultiplyPoint({x, y, 0.f});
    const float run = midPoint.z - nearPoint.z;
    // Without any depth between the two points the division below would fail, so the near point is
    // returned.
    if (run == 0.f) return nearPoint;
    // Camera space looks along -z, hence the minus. With near plane 1 and a very distant far
    // plane, the points lie at z about -1 and -2; for distance 5, t is (-5 + 1) / -1 = 4, which
    // lands on z = -5.
    const float t = (-viewport.z - nearPoint.z) / run;
    return nearPoint + (midPoint - nearPoint) * t;
}

// The ray starts on the near plane, not at the camera's position, and viewport.z is ignored.
Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Matrix4x4 toWorld = cameraToWorldMatrix();
    const Matrix4x4 inverseProjection = projectionMatrix().inverse();
    const float x = viewport.x * 2.f - 1.f, y = viewport.y * 2.f - 1.f;
    // The mid-depth point rather than the far one keeps the direction precise with a far far plane.
    const Vector3 nearPoint = toWorld.MultiplyPoint3x4(inverseProjection.MultiplyPoint({x, y, -1.f}));
    const Vector3 midPoint = toWorld.MultiplyPoint3x4(inverseProjection.MultiplyPoint({x, y, 0.f}));
    return {nearPoint, (midPoint - nearPoint).normalized()};
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * ToVector4(view, 1.f);
    const float w = clip.w != 0.f ? clip.w : 1e-12f;
    // Maps -1..1 to 0..1. Points behind the camera get a negative z, which callers must check,
    // because their x and y can still fall within 0 to 1.
    return {(clip.x / w + 1.f) * 0.5f, (clip.y / w + 1.f) * 0.5f, -view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    return cameraToWorldMatrix().MultiplyPoint3x4(ViewportToCameraSpace(viewport));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& screen) const {
    const Vector4 pixels = pixelRect();
    // Measured from the rect's corner: with x 400 and width 400, pixel 600 becomes 0.5. An empty
    // area gives 0, and z passes through as the distance.
    return {pixels.z > 0.f ? (screen.x - pixels.x) / pixels.z : 0.f,
            pixels.w > 0.f ? (screen.y - pixels.y) / pixels.w : 0.f, screen.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& viewport) const {
    const Vector4 pixels = pixelRect();
    return {pixels.x + viewport.x * pixels.z, pixels.y + viewport.y * pixels.w, viewport.z};
}

namespace {
// The chain order matters, as each About describes the entry just before it and the first one
// describes the type. Aspect is a StateProperty, so content can read it but not set it.
[[maybe_unused]] const auto registration = Register<Camera>("Camera")
    .About("A view of the scene onto the screen; the scene's main one carries the tag \"MainCamera\"")
    .Field("fieldOfView", &Camera::fieldOfView)
        .About("vertical field of view in degrees")
    .Field("nearClipPlane", &Camera::nearClipPlane)
        .About("nothing nearer than this (scene units) is drawn")
    .Field("farClipPlane", &Camera::farClipPlane)
        .About("nothing farther than this (scene units) is drawn")
    .Field("rect", &Camera::rect)
        .About("the part of the screen it draws into: x, y, width, height, each 0 to 1")
    .Field("targetTexture", &Camera::targetTexture)
        .About("draw into this render texture instead of the screen")
    .Field("depth", &Camera::depth)
        .About("cameras draw in increasing depth, so a higher one draws over a lower one")
    .Field("orthographic", &Camera::orthographic)
        .About("true: no perspective, orthographicSize says how much is in view")
    .Field("orthographicSize", &Camera::orthographicSize)
        .About("half the height of the view in scene units, for an orthographic camera")
    .Field("backgroundColor", &Camera::backgroundColor)
        .About("the colour behind everything the camera draws")
    .Field("cullingMask", &Camera::cullingMask)
        .About("the layers it draws")
    .StateProperty("aspect", [](const Camera& c) { return c.aspect(); })
    .Op("Render", &Camera::Render)
    .Op("ResetProjectionMatrix", &Camera::ResetProjectionMatrix)
    .Op("ResetAspect", &Camera::ResetAspect);
}  // namespace

}  // namespace lp
