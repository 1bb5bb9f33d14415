#pragma once
// GazeRaycast: casts the view ray every frame and tells the reticle what is being looked at.
// A target counts as hovered from the second consecutive frame the ray meets it, so a target
// the ray only crosses for one frame on its way elsewhere is never told anything.
#include "app/vr/gaze_interaction.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/physics/layer_mask.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace lp {

class GazeReticle;
struct RaycastHit;

class GazeRaycast : public Component {
public:
    Ref<Transform> cameraTransform;
    LayerMask layerMasks;
    Ref<GazeReticle> reticle;
    float dist = 100.f;
    bool debug = false;
    Ref<GameObject> debugSphere;

    void Update() override;

    bool isHovering() const { return isHovering_; }
    GazeTarget currentObject() const { return currentObject_; }
    GazeTarget lastObject() const { return lastObject_; }

private:
    void OnHit(const RaycastHit& hit);
    void OnMiss();
    void DrawDebug(const Transform& camera, bool hit, float distance) const;

    bool isHovering_ = false;
    GazeTarget currentObject_;
    GazeTarget lastObject_;
};

}  // namespace lp
