/*
 * Turns touch input into changes of this object's transform: Update handles the pinch, and the two
 * drag handlers move the picture while keeping the grab point under the pointer. OnBeginDrag has
 * to run before OnDrag, because it records the dragOffset that each later move adds.
 */
#include "app/photobooth/photo_booth_overlay.h"

#include "platform/engine/registry.h"
#include "platform/engine/runtime.h"
#include "platform/engine/transform.h"

namespace lp {

void PhotoBoothOverlay::Update() {
    const Input& input = Runtime::Current().input();
    if (input.touchCount() < 2) return;
    const Touch a = input.GetTouch(0), b = input.GetTouch(1);
    // Subtracting each finger's last movement gives the finger distance one step earlier. With 180
    // before, 200 now and a speed of 0.01, d is 0.2 and a scale of 1 becomes 1.2.
    const float before = Vector2::Distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    const float now = Vector2::Distance(a.position, b.position);
    const float d = (now - before) * orthoZoomSpeed;
    Transform* t = transform();
    t->localScale += Vector3{d, d, 0.f};
    // Only x is tested, but x and y are both set at a limit and z returns to 1.
    if (t->localScale.x <= 0.2f) t->localScale = {0.2f, 0.2f, 1.f};
    else if (t->localScale.x > 3.f) t->localScale = {3.f, 3.f, 1.f};
    // The next step is proportional to the current size: 0.005 at scale 1, 0.015 at scale 3.
    orthoZoomSpeed = t->localScale.x * 0.5f * 0.01f;
}

Vector3 PhotoBoothOverlay::PointerInWorld() const {
    // The pointer: where the first touch is, else the mouse.
    const Input& input = Runtime::Current().input();
    const Vector3 pointer = input.touchCount() > 0 ? Vector3{input.GetTouch(0).position.x, input.GetTouch(0).position.y, 0.f}
                                                   : input.mousePosition();
    const Camera* camera = mainCamera.get();
    // Without a camera this is zero at both drag events, so OnDrag puts the picture back at its
    // starting x and y.
    return camera ? camera->ScreenToWorldPoint({pointer.x, pointer.y, 0.f}) : Vector3::zero;
}

void PhotoBoothOverlay::OnBeginDrag() { dragOffset = transform()->position() - PointerInWorld(); }

void PhotoBoothOverlay::OnDrag() {
    const Vector3 at = PointerInWorld() + dragOffset;
    transform()->SetPosition({at.x, at.y, 0.f});
    transform()->localPosition.z = 0.f;
}

namespace {
[[maybe_unused]] const auto registration = Register<PhotoBoothOverlay>("PhotoBoothOverlay")
    .About("The booth's overlay picture: dragged into place (bind OnBeginDrag and OnDrag to a DragTrigger) and "
           "pinched between 0.2 and 3 times its size")
    .State("dragOffset", &PhotoBoothOverlay::dragOffset)
    .State("orthoZoomSpeed", &PhotoBoothOverlay::orthoZoomSpeed)
    .Op("OnBeginDrag", &PhotoBoothOverlay::OnBeginDrag)
        .About("remembers where the picture sits from the pointer")
    .Op("OnDrag", &PhotoBoothOverlay::OnDrag)
        .About("moves the picture with the pointer");
}  // namespace

}  // namespace lp
