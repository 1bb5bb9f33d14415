#pragma once
// SceneItems: what the loaded scenes hold to draw this frame, found in one walk of their active
// objects: each enabled renderer or particle system with its object's layer and world matrix,
// and the cameras asked to Render() while not enabled. The lists are kept between frames, so a
// steady frame allocates nothing.
#include <cstdint>
#include <vector>

#include "platform/engine/math/matrix4x4.h"

namespace lp {
class Camera;
class Component;
class GameObject;
}  // namespace lp

namespace lp::render {

enum class ItemKind : uint8_t { Mesh, Sprite, Particles, Trail };

struct SceneItem {
    ItemKind kind;
    int layer;
    const Component* component;  // MeshRenderer, SpriteRenderer, ParticleSystem or TrailRenderer
    Matrix4x4 world;
};

class SceneItems {
public:
    // Needs a current runtime.
    void Gather();
    const std::vector<SceneItem>& items() const { return items_; }
    // Disabled cameras (on active objects) with Render() requests pending.
    const std::vector<Camera*>& requested() const { return requested_; }

private:
    void Visit(const GameObject& object, const Matrix4x4& parentWorld);

    std::vector<SceneItem> items_;
    std::vector<Camera*> requested_;
};

}  // namespace lp::render
