/*
 * Walks the current runtime's objects depth first from each root, multiplying local matrices on
 * the way down, and appends what can be drawn to one flat list in that order. Gather empties both
 * lists first, so pointers and indices taken from them last until the next call.
 */
#include "platform/render/scene_items.h"

#include "platform/engine/game_object.h"
#include "platform/engine/render/camera.h"
#include "platform/engine/render/mesh_renderer.h"
#include "platform/engine/render/particle_system.h"
#include "platform/engine/render/sprite_renderer.h"
#include "platform/engine/render/trail_renderer.h"
#include "platform/engine/runtime.h"

namespace lp::render {

void SceneItems::Gather() {
    items_.clear();
    requested_.clear();
    Runtime::Current().ForEachRoot([this](GameObject* root) { Visit(*root, Matrix4x4::identity); });
}

void SceneItems::Visit(const GameObject& object, const Matrix4x4& parentWorld) {
    // Returning here leaves out the children as well as the object.
    if (!object.activeInHierarchy() || object.isDestroying()) return;
    const Transform& t = *object.transform();
    // Built down the tree here, rather than each object walking up its parents.
    const Matrix4x4 world = parentWorld * Matrix4x4::TRS(t.localPosition, t.localRotation, t.localScale);
    for (const Component* c : object.components()) {
        if (c->isDestroying()) continue;
        if (!c->enabled()) {
            // A disabled camera is noted just when it has requests waiting; enabled ones fall
            // through the kind tests below and are not listed.
            if (const auto* camera = dynamic_cast<const Camera*>(c); camera && camera->pendingRenderRequests() > 0)
                requested_.push_back(const_cast<Camera*>(camera));
            continue;
        }
        ItemKind kind;
        if (dynamic_cast<const MeshRenderer*>(c)) kind = ItemKind::Mesh;
        else if (dynamic_cast<const SpriteRenderer*>(c)) kind = ItemKind::Sprite;
        else if (dynamic_cast<const TrailRenderer*>(c)) kind = ItemKind::Trail;
        else if (dynamic_cast<const ParticleSystem*>(c)) kind = ItemKind::Particles;
        else continue;
        items_.push_back({kind, object.layer, c, world});
    }
    for (const Transform* child : t.children()) Visit(*child->gameObject(), world);
}

}  // namespace lp::render
