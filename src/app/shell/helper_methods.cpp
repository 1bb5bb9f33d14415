/*
 * Walks the child transforms by index and returns their game objects as plain pointers;
 * grandchildren are not included.
 */
#include "app/shell/helper_methods.h"

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace lp {

std::vector<GameObject*> HelperMethods::GetChildren(const GameObject* parent) {
    std::vector<GameObject*> children;
    if (!parent) return children;
    const Transform* transform = parent->transform();
    children.reserve(static_cast<size_t>(transform->childCount()));
    for (int i = 0; i < transform->childCount(); ++i) children.push_back(transform->GetChild(i)->gameObject());
    return children;
}

}  // namespace lp
