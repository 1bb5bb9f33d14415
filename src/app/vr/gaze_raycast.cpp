/*
 * Casts one ray per frame from the camera and turns the hits into hover and end-of-hover calls on
 * the reticle. Update hands the result to OnHit or OnMiss, which share isHovering_ and the
 * remembered targets. A hover needs the same live target in currentObject_ and lastObject_, and
 * its end is reported once, when isHovering_ drops.
 */
#include "app/vr/gaze_raycast.h"

#include "app/vr/gaze_reticle.h"
#include "platform/engine/physics/physics.h"
#include "platform/engine/registry.h"
#include "platform/engine/render/renderer.h"
#include "platform/engine/services/debug_draw.h"

namespace lp {

void GazeRaycast::Update() {
    const Transform* camera = cameraTransform.get();
    // Without a camera the frame counts as neither hit nor miss, and the hover state stays as it
    // was.
    if (!camera) return;
    const Ray ray{camera->position(), camera->forward()};
    RaycastHit hit;
    const bool found = Physics::Get().Raycast(ray, hit, dist, layerMasks.value);
    if (found) OnHit(hit);
    else OnMiss();
    if (debug) DrawDebug(*camera, found, found ? hit.distance : dist);
}

void GazeRaycast::OnHit(const RaycastHit& hit) {
    // Still on last frame's object: its target is the one found then, without the casts that
    // find it (components are only added after it, and one removed reads as none).
    const GameObject* object = hit.gameObject();
    const Component* last = lastObject_.component();
    currentObject_ = last && last->gameObject() == object ? lastObject_ : GazeTargetOf(object);
    // The first test keeps two empty targets, which compare equal, from counting as a hover.
    // Looking at A, A, B, B gives nothing, Hovering(A), EndHovering(A), Hovering(B).
    if (currentObject_ && currentObject_ == lastObject_) {
        isHovering_ = true;
        if (reticle) reticle->Hovering(currentObject_);
    } else if (isHovering_) {
        isHovering_ = false;
        // The end goes to lastObject_, since currentObject_ already holds the new target or none.
        if (reticle) reticle->EndHovering(lastObject_);
    }
    // Must follow the comparison, or a target would match itself on its first frame.
    lastObject_ = currentObject_;
}

// The remembered targets stay, so looking straight back at the last one hovers it at once.
void GazeRaycast::OnMiss() {
    if (!isHovering_) return;
    isHovering_ = false;
    if (reticle) reticle->EndHovering(lastObject_);
}

void GazeRaycast::DrawDebug(const Transform& camera, bool hit, float distance) const {
    // A miss is drawn from this component's own transform, not the camera's, over the full dist.
    const Transform& from = hit ? camera : *transform();
    const Vector3 start = from.position();
    const Color color = hit ? Color::green : Color::blue;
    DebugDraw::Get().Line(start, start + from.forward() * distance, color);
    if (GameObject* sphere = debugSphere.get()) {
        // The position is local to the sphere's parent, so the sphere lies on the ray only if that
        // parent is placed and turned like the ray's origin.
        sphere->transform()->localPosition = {0.f, 0.f, distance};
        if (auto* renderer = sphere->GetComponent<Renderer>()) renderer->material()->color = color;
    }
}

namespace {
[[maybe_unused]] const auto registration = Register<GazeRaycast>("GazeRaycast")
    .About("Casts the view ray each frame and tells the reticle what is looked at; without one nothing is chosen by "
           "gaze")
    .Field("cameraTransform", &GazeRaycast::cameraTransform)
        .About("where the ray starts and points: the camera's Transform")
    .Field("layerMasks", &GazeRaycast::layerMasks)
        .About("the layers the ray hits")
    .Field("reticle", &GazeRaycast::reticle)
        .About("the GazeReticle told what is looked at")
    .Field("dist", &GazeRaycast::dist)
        .About("how far the ray reaches, in scene units")
    .Field("debug", &GazeRaycast::debug)
        .About("draw the ray")
    .Field("debugSphere", &GazeRaycast::debugSphere)
        .About("an object moved to where the ray ends, when debugging")
    .StateProperty("isHovering", [](const GazeRaycast& g) { return g.isHovering(); })
    .StateProperty("currentObject", [](const GazeRaycast& g) { return g.currentObject().ref(); })
    .StateProperty("lastObject", [](const GazeRaycast& g) { return g.lastObject().ref(); });
}  // namespace

}  // namespace lp
